#pragma once
// The bundle's process group: maker and product, the effect types, the group critical section
// that serialises host calls.
#include <mutex>
#include <string>
#include <vector>

#include "FicTypes.h"

class CEffectType;

class CUnknown {
 public:
  virtual ~CUnknown() {}
};

class IProcessGroup {
 public:
  virtual ~IProcessGroup() {}
  virtual void Initialize() = 0;
};

class CProcessGroup : public IProcessGroup, public CUnknown {
 public:
  CProcessGroup();
  ~CProcessGroup() override;
  CProcessGroup(const CProcessGroup&) = delete;
  CProcessGroup& operator=(const CProcessGroup&) = delete;

  // The bundle's group factory; the plug-in defines it.
  static CProcessGroup* CreateProcessGroup();
  // The group of the loaded bundle, null before the entry made one.
  static CProcessGroup* GetProcessGroup();
  static void SetProcessGroup(CProcessGroup* group);

  void Initialize() override;
  static short UseResourceFile();
  static void RestoreResourceFile(short resourceFile);

  // Host calls into the library hold the group critical section; a yield lets a waiting
  // host call in between.
  void EnterCriticalSection();
  void LeaveCriticalSection();
  void YieldCriticalSection();

 private:
  std::recursive_mutex mCriticalSection;
  int mDepth = 0;  // entries of the thread that holds it
};

class CDSPProcessGroup : public CProcessGroup {
 public:
  CDSPProcessGroup();
  ~CDSPProcessGroup() override;

  // Sets the group up; builds the effect types once.
  void Initialize() override;
  virtual void CreateEffectTypes() = 0;

 private:
  bool mEffectTypesCreated = false;
};

class CEffectGroup : public CDSPProcessGroup {
 public:
  CEffectGroup();
  ~CEffectGroup() override;

  void DefineManufacturerNamesAndID(const char* names, OSType manufacturerID);
  void DefinePlugInNamesAndVersion(const char* names, long version);
  void AddGestalt(long gestalt);
  // The group owns the type from then on.
  void AddEffectType(CEffectType* type);
  void CreateEffectTypes() override = 0;

  const char* GetManufacturerNames() const { return mManufacturerNames.c_str(); }
  OSType GetManufacturerID() const { return mManufacturerID; }
  const char* GetPlugInNames() const { return mPlugInNames.c_str(); }
  long GetVersion() const { return mVersion; }
  bool HasGestalt(long gestalt) const;
  int GetNumEffectTypes() const { return static_cast<int>(mEffectTypes.size()); }
  CEffectType* GetEffectType(int index) const;
  CEffectType* FindEffectType(OSType typeID) const;

 private:
  std::string mManufacturerNames;
  OSType mManufacturerID = 0;
  std::string mPlugInNames;
  long mVersion = 0;
  std::vector<long> mGestalts;
  std::vector<CEffectType*> mEffectTypes;
};

// Holds the group critical section of the loaded bundle for a scope.
class CGroupCriticalSection {
 public:
  CGroupCriticalSection();
  ~CGroupCriticalSection();
  CGroupCriticalSection(const CGroupCriticalSection&) = delete;
  CGroupCriticalSection& operator=(const CGroupCriticalSection&) = delete;

 private:
  CProcessGroup* mGroup;
};
