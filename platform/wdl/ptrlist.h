#pragma once
// Pointer list: appends, indexes (null outside its range), removes keeping the order,
// and empties with or without deleting its elements. It never owns by itself.
#include <algorithm>
#include <vector>

template <class T>
class WDL_PtrList {
 public:
  WDL_PtrList() = default;

  T* Add(T* item) {
    mList.push_back(item);
    return item;
  }
  T* Insert(int index, T* item) {
    if (index < 0) index = 0;
    if (index > GetSize()) index = GetSize();
    mList.insert(mList.begin() + index, item);
    return item;
  }
  T* Get(int index) const { return (index >= 0 && index < GetSize()) ? mList[static_cast<size_t>(index)] : nullptr; }
  int GetSize() const { return static_cast<int>(mList.size()); }
  T* const* GetList() const { return mList.empty() ? nullptr : mList.data(); }
  int Find(const T* item) const {
    auto it = std::find(mList.begin(), mList.end(), item);
    return it == mList.end() ? -1 : static_cast<int>(it - mList.begin());
  }
  void Delete(int index, bool wantDelete = false) {
    if (index < 0 || index >= GetSize()) return;
    T* item = mList[static_cast<size_t>(index)];
    mList.erase(mList.begin() + index);
    if (wantDelete) delete item;
  }
  // Deletes last to first, the order owners rely on in their destructors.
  void Empty(bool wantDelete = false) {
    if (wantDelete) {
      while (!mList.empty()) {
        T* item = mList.back();
        mList.pop_back();
        delete item;
      }
    }
    mList.clear();
  }

 private:
  std::vector<T*> mList;
};
