#pragma once

#include <atomic>

#include "ExactSum.h"
#include "LoudnessMath.h"

// Blocks each gated integrator keeps: an hour of blocks at one per 100 ms.
constexpr int kIntegratorCapacity = 36000;

// The blocks an integrator holds, kept in ascending order of their mean square in a balanced
// tree, so that the blocks above a gate (their number and sum) and the block at a rank are
// found in a number of steps that grows with the logarithm of the count. The order is the
// integrator's store: one node for each of its slots, the block's values in it; storing a block
// into a slot replaces its node.
// The memory is set up in Init; nothing is allocated afterwards.
class BlockOrder {
 public:
  BlockOrder() = default;
  ~BlockOrder();
  BlockOrder(const BlockOrder&) = delete;
  BlockOrder& operator=(const BlockOrder&) = delete;

  // Nodes for slots 0..capacity-1, empty. If the allocation fails (throws), nothing changes.
  void Init(int capacity);

  // Holds no block.
  void Clear();

  // Adds the block in slot (which holds none) with its mean square and loudness.
  void Insert(int slot, double meanSquare, double loudness);

  // Takes away the block in slot (which holds one).
  void Remove(int slot);

  // Exact sum of the held mean squares, rounded once.
  double Total() const { return mTotal.Value(); }

  // Number and sum of the held blocks whose loudness is at least level. Loudness rises with
  // the mean square, so those blocks are the top of the order.
  void AtOrAbove(double level, int& count, double& sum) const;

  // Mean square and loudness of the block at rank (0 = smallest; ties in slot order).
  void AtRank(int rank, double& meanSquare, double& loudness) const;

 private:
  static constexpr int kNone = -1;

  struct Node {
    double meanSquare;  // the block's mean square: the order's key, ties broken by slot
    double loudness;    // its loudness in LUFS, as the gates compare it
    double sum;         // sum of the mean squares in this subtree
    int left, right;    // subtrees of smaller and larger keys, kNone when empty
    int size;           // blocks in this subtree
    int height;         // levels in this subtree, 1 for a leaf
  };

  bool Before(int a, int b) const;
  int Size(int i) const { return i == kNone ? 0 : mNode[i].size; }
  int Height(int i) const { return i == kNone ? 0 : mNode[i].height; }
  double Sum(int i) const { return i == kNone ? 0.0 : mNode[i].sum; }
  void Update(int i);
  int RotateLeft(int i);
  int RotateRight(int i);
  int Balance(int i);
  int InsertInto(int root, int i);
  int RemoveFrom(int root, int i);
  int DetachMin(int root, int& min);

  Node* mNode = nullptr;  // one per slot of the store
  int mRoot = kNone;      // top of the tree
  ExactSum mTotal;        // the held mean squares, exactly
};

// The step both gated integrators take with a block of mean square x: a block below the
// absolute gate is not stored; once the store has wrapped the oldest block, in the slot the
// count has come back to, gives way; the block goes into the order in that slot, the sum is
// renewed and the count moves on, back to 0 at the end of the store, where mWrapped counts one
// more lap (the laps and the count tell the blocks stored since the reset, and so those that
// gave way). Then mUngated is the loudness of the stored blocks' mean, or emptyLevel while none
// is stored. Returns the number stored. The integrator has the fields mCapacity, mCount,
// mWrapped, mAbsGate, mSum, mOrder and mUngated.
template <class Integrator>
int StoreGatedBlock(Integrator& s, double x, double emptyLevel) {
  int count = s.mCount.load(std::memory_order_relaxed);
  bool wrapped = s.mWrapped.load(std::memory_order_relaxed) != 0;
  const double lx = MeanSquareToLoudness(x);
  if (lx >= s.mAbsGate) {
    if (wrapped) s.mOrder.Remove(count);
    s.mOrder.Insert(count, x, lx);
    s.mSum = s.mOrder.Total();
    if (++count >= s.mCapacity) {
      count = 0;
      wrapped = true;
      s.mWrapped.store(s.mWrapped.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    s.mCount.store(count, std::memory_order_relaxed);
  }
  const int n = wrapped ? s.mCapacity : count;
  s.mUngated = n > 0 ? MeanSquareToLoudness(s.mSum / n) : emptyLevel;
  return n;
}

// The blocks above the gate a gated integrator has stored since the reset, those that gave way
// included: the laps of its store and the count.
template <class Integrator>
long long BlocksStored(const Integrator& s) {
  return static_cast<long long>(s.mWrapped.load(std::memory_order_relaxed)) * s.mCapacity +
         s.mCount.load(std::memory_order_relaxed);
}
