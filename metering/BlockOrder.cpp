/*
 * Keeps blocks in a search tree whose nodes are array entries linked by slot number. Insert and
 * Remove recurse down to the slot's place and pass each subtree's new root back up, rebalancing on
 * the way, while the two queries walk down in a loop, guided by the stored sizes and sums. mTotal
 * is kept beside the tree, so both have to change together.
 */
#include "BlockOrder.h"

// An AVL tree over the slots' nodes, each subtree carrying its size and the sum of its mean
// squares. The subtree sums are formed anew from the children at every change, so they never
// drift however long the programme runs. Depth stays below 1.45 log2(capacity + 2): about 22
// steps for a full store of 36000, which bounds the recursion below.

BlockOrder::~BlockOrder() { delete[] mNode; }

void BlockOrder::Init(int capacity) {
  Node* fresh = new Node[capacity];
  delete[] mNode;
  mNode = fresh;
  Clear();
}

void BlockOrder::Clear() {
  mRoot = kNone;
  mTotal.Clear();
}

void BlockOrder::Insert(int slot, double meanSquare, double loudness) {
  Node& n = mNode[slot];
  n.meanSquare = meanSquare;
  n.loudness = loudness;
  // The slot may still carry links from an earlier block, and InsertInto reads them when it sizes
  // the new leaf.
  n.left = n.right = kNone;
  mRoot = InsertInto(mRoot, slot);
  mTotal.Add(meanSquare);
}

void BlockOrder::Remove(int slot) {
  mRoot = RemoveFrom(mRoot, slot);
  // Unlinking leaves the node's mean square in place, so it can still be read here; a new Insert
  // into the slot would overwrite it.
  mTotal.Subtract(mNode[slot].meanSquare);
}

void BlockOrder::AtOrAbove(double level, int& count, double& sum) const {
  count = 0;
  sum = 0.0;
  for (int i = mRoot; i != kNone;) {
    const Node& n = mNode[i];
    // When a node passes, its whole right subtree passes too and is added unvisited; only smaller
    // keys remain open. With -30, -20, -10 and root -20, level -25 counts 2 at once.
    if (n.loudness >= level) {
      count += 1 + Size(n.right);
      sum += n.meanSquare + Sum(n.right);
      i = n.left;
    } else {
      i = n.right;
    }
  }
}

void BlockOrder::AtRank(int rank, double& meanSquare, double& loudness) const {
  int i = mRoot;
  for (;;) {
    const int below = Size(mNode[i].left);
    if (rank < below) {
      i = mNode[i].left;
    } else if (rank == below) {
      break;
    } else {
      // Skips the left subtree and this node: rank 4 with 2 below becomes rank 1 on the right. The
      // rank must be under the number of held blocks, or the walk runs off the tree.
      rank -= below + 1;
      i = mNode[i].right;
    }
  }
  meanSquare = mNode[i].meanSquare;
  loudness = mNode[i].loudness;
}

bool BlockOrder::Before(int a, int b) const {
  const double ma = mNode[a].meanSquare, mb = mNode[b].meanSquare;
  // The slot breaks ties so that Remove can retrace the path to one of several equal blocks.
  return ma < mb || (ma == mb && a < b);
}

void BlockOrder::Update(int i) {
  Node& n = mNode[i];
  n.size = 1 + Size(n.left) + Size(n.right);
  const int hl = Height(n.left), hr = Height(n.right);
  n.height = 1 + (hl > hr ? hl : hr);
  n.sum = Sum(n.left) + n.meanSquare + Sum(n.right);
}

int BlockOrder::RotateLeft(int i) {
  const int r = mNode[i].right;
  mNode[i].right = mNode[r].left;
  mNode[r].left = i;
  // Node i is now a child of r, so its figures must be renewed first.
  Update(i);
  Update(r);
  return r;
}

int BlockOrder::RotateRight(int i) {
  const int l = mNode[i].left;
  mNode[i].left = mNode[l].right;
  mNode[l].right = i;
  Update(i);
  Update(l);
  return l;
}

int BlockOrder::Balance(int i) {
  Update(i);
  Node& n = mNode[i];
  const int lean = Height(n.left) - Height(n.right);
  if (lean > 1) {
    const Node& l = mNode[n.left];
    // A taller inner grandchild needs two rotations: 3 with left child 1 and its right child 2
    // ends with 2 on top.
    if (Height(l.left) < Height(l.right)) n.left = RotateLeft(n.left);
    return RotateRight(i);
  }
  if (lean < -1) {
    const Node& r = mNode[n.right];
    if (Height(r.right) < Height(r.left)) n.right = RotateRight(n.right);
    return RotateLeft(i);
  }
  return i;
}

int BlockOrder::InsertInto(int root, int i) {
  if (root == kNone) {
    Update(i);
    return i;
  }
  if (Before(i, root))
    mNode[root].left = InsertInto(mNode[root].left, i);
  else
    mNode[root].right = InsertInto(mNode[root].right, i);
  return Balance(root);
}

int BlockOrder::RemoveFrom(int root, int i) {
  if (root == i) {
    const int l = mNode[i].left;
    int r = mNode[i].right;
    if (r == kNone) return l;
    if (l == kNone) return r;
    // The smallest block above takes the removed node's place.
    int min;
    // Must come before min gets its new links, since DetachMin hands min's old right child up to
    // its former parent.
    r = DetachMin(r, min);
    mNode[min].left = l;
    mNode[min].right = r;
    return Balance(min);
  }
  if (Before(i, root))
    mNode[root].left = RemoveFrom(mNode[root].left, i);
  else
    mNode[root].right = RemoveFrom(mNode[root].right, i);
  return Balance(root);
}

int BlockOrder::DetachMin(int root, int& min) {
  if (mNode[root].left == kNone) {
    min = root;
    return mNode[root].right;
  }
  mNode[root].left = DetachMin(mNode[root].left, min);
  return Balance(root);
}
