/*
 * Holds the bundle's single process group, its product data and effect types, and the lock around
 * host calls. CGroupCriticalSection enters the current group's recursive lock for a scope, and a
 * depth counter beside it lets YieldCriticalSection see whether a brief release would really free
 * it. Initialize has the derived class build the effect types, which the group then owns.
 */
#include "CProcessGroup.h"

#include <algorithm>
#include <thread>

#include "CEffectType.h"

namespace {
// Not owned: setting another group does not delete the earlier one.
CProcessGroup* gProcessGroup = nullptr;
}

CProcessGroup::CProcessGroup() {}

CProcessGroup::~CProcessGroup() {}

CProcessGroup* CProcessGroup::GetProcessGroup() { return gProcessGroup; }

void CProcessGroup::SetProcessGroup(CProcessGroup* group) { gProcessGroup = group; }

void CProcessGroup::Initialize() {}

short CProcessGroup::UseResourceFile() { return 0; }

void CProcessGroup::RestoreResourceFile(short) {}

void CProcessGroup::EnterCriticalSection() {
  mCriticalSection.lock();
  // The depth changes only while the lock is held, here after locking and below before unlocking,
  // so it needs no atomic.
  ++mDepth;
}

void CProcessGroup::LeaveCriticalSection() {
  --mDepth;
  mCriticalSection.unlock();
}

// Only a holder that entered once can let others in; nested entries keep it.
void CProcessGroup::YieldCriticalSection() {
  if (!mCriticalSection.try_lock()) return;  // held by another thread: nothing to yield
  // The successful try_lock makes reading the depth safe and is not counted in it: 0 means the
  // lock was free, 1 a single entry, 2 or more nested ones.
  bool holdsOnceMore = mDepth == 1;
  // The probing lock must go first, or LeaveCriticalSection would still leave one level held.
  mCriticalSection.unlock();
  if (!holdsOnceMore) return;
  LeaveCriticalSection();
  // Another thread may enter here, so callers must not rely on guarded state staying the same
  // across a yield.
  std::this_thread::yield();
  EnterCriticalSection();
}

CDSPProcessGroup::CDSPProcessGroup() {}

CDSPProcessGroup::~CDSPProcessGroup() {}

void CDSPProcessGroup::Initialize() {
  CProcessGroup::Initialize();
  if (!mEffectTypesCreated) {
    // Set before the call, so an Initialize from within CreateEffectTypes does not build the types
    // twice.
    mEffectTypesCreated = true;
    CreateEffectTypes();
  }
}

CEffectGroup::CEffectGroup() {}

CEffectGroup::~CEffectGroup() {
  for (CEffectType* type : mEffectTypes) delete type;
  mEffectTypes.clear();
}

void CEffectGroup::DefineManufacturerNamesAndID(const char* names, OSType manufacturerID) {
  mManufacturerNames = names ? names : "";
  mManufacturerID = manufacturerID;
}

void CEffectGroup::DefinePlugInNamesAndVersion(const char* names, long version) {
  mPlugInNames = names ? names : "";
  mVersion = version;
}

void CEffectGroup::AddGestalt(long gestalt) {
  if (!HasGestalt(gestalt)) mGestalts.push_back(gestalt);
}

bool CEffectGroup::HasGestalt(long gestalt) const {
  return std::find(mGestalts.begin(), mGestalts.end(), gestalt) != mGestalts.end();
}

void CEffectGroup::AddEffectType(CEffectType* type) {
  if (type) mEffectTypes.push_back(type);
}

CEffectType* CEffectGroup::GetEffectType(int index) const {
  if (index < 0 || index >= GetNumEffectTypes()) return nullptr;
  return mEffectTypes[static_cast<size_t>(index)];
}

CEffectType* CEffectGroup::FindEffectType(OSType typeID) const {
  for (CEffectType* type : mEffectTypes) {
    // If several types share an ID, the one added first is found.
    if (type->GetTypeID() == typeID) return type;
  }
  return nullptr;
}

// The group is remembered, so the destructor leaves the one entered here even if the current group
// changes meanwhile. With no group nothing is locked.
CGroupCriticalSection::CGroupCriticalSection() : mGroup(CProcessGroup::GetProcessGroup()) {
  if (mGroup) mGroup->EnterCriticalSection();
}

CGroupCriticalSection::~CGroupCriticalSection() {
  if (mGroup) mGroup->LeaveCriticalSection();
}
