#pragma once
// A value shared with another thread without the lock: relaxed loads and stores keep the
// cost of a plain value and rule out torn reads.
#include <atomic>

template <class T>
class RelaxedAtomic {
 public:
  explicit RelaxedAtomic(T value = T()) : mValue(value) {}
  // A copy takes the value as it is at that moment.
  RelaxedAtomic(const RelaxedAtomic& other) : mValue(other.Get()) {}
  RelaxedAtomic& operator=(const RelaxedAtomic& other) { return *this = other.Get(); }
  RelaxedAtomic& operator=(T value) {
    mValue.store(value, std::memory_order_relaxed);
    return *this;
  }
  operator T() const { return mValue.load(std::memory_order_relaxed); }
  T Get() const { return mValue.load(std::memory_order_relaxed); }

 private:
  std::atomic<T> mValue;
};
