/*
 * Checks the WDL containers, string and mutex through their public calls, each test building its
 * own objects on the stack. Element destruction is observed through a helper that writes to
 * counters owned by the test, so those must outlive the list's elements.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "heapbuf.h"
#include "mutex.h"
#include "ptrlist.h"
#include "wdlstring.h"

namespace {

struct Tracked {
  explicit Tracked(int* deleted, int id, int* order = nullptr) : mDeleted(deleted), mId(id), mOrder(order) {}
  ~Tracked() {
    ++*mDeleted;
    // Appends the id as a decimal digit, so ids must stay within 1 to 9 for the order to be
    // readable: deleting 4, 3, 1 gives 4, 43, 431.
    if (mOrder) *mOrder = *mOrder * 10 + mId;
  }
  int* mDeleted;
  int mId;
  int* mOrder;
};

}  // namespace

TEST(PtrList, IndexesRemovesInOrderAndDeletesLastToFirst) {
  int deleted = 0;
  int order = 0;
  WDL_PtrList<Tracked> list;
  for (int i = 1; i <= 4; ++i) list.Add(new Tracked(&deleted, i, &order));
  EXPECT_EQ(list.GetSize(), 4);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Get(4), nullptr);

  list.Delete(1, true);  // removes id 2, keeps 1 3 4 in order
  EXPECT_EQ(deleted, 1);
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_EQ(list.Get(0)->mId, 1);
  EXPECT_EQ(list.Get(1)->mId, 3);
  EXPECT_EQ(list.Get(2)->mId, 4);
  EXPECT_EQ(list.Find(list.Get(2)), 2);

  // The delete above already recorded digit 2, which would otherwise lead the result.
  order = 0;
  list.Empty(true);
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(order, 431) << "elements are deleted last to first";
  EXPECT_EQ(list.GetSize(), 0);
}

TEST(TypedBuf, ResizeKeepsLeadingElementsAndCopiesDeep) {
  WDL_TypedBuf<int> buf;
  EXPECT_EQ(buf.Get(), nullptr);
  int* p = buf.Resize(3);
  p[0] = 7;
  p[1] = 8;
  p[2] = 9;
  buf.Resize(5);
  EXPECT_EQ(buf.GetSize(), 5);
  // Read through Get() again, since growing may move the storage and leave p stale.
  EXPECT_EQ(buf.Get()[0], 7);
  EXPECT_EQ(buf.Get()[2], 9);

  WDL_TypedBuf<int> copy = buf;
  copy.Get()[0] = 1;
  EXPECT_EQ(buf.Get()[0], 7) << "a copy must not share storage";

  buf.Resize(0);
  EXPECT_EQ(buf.GetSize(), 0);
  EXPECT_EQ(buf.Get(), nullptr);

  WDL_HeapBuf bytes;
  bytes.Resize(12);
  EXPECT_EQ(bytes.GetSize(), 12);
}

TEST(String, SetAppendBoundedAndFormatted) {
  WDL_String s;
  EXPECT_STREQ(s.Get(), "");
  s.Set("abcdef", 3);
  EXPECT_STREQ(s.Get(), "abc");
  s.Append("XYZ");
  EXPECT_STREQ(s.Get(), "abcXYZ");
  // The limit counts characters without the terminator: 1234-5678 is cut to the five in 1234-.
  s.SetFormatted(5, "%d-%d", 1234, 5678);
  EXPECT_STREQ(s.Get(), "1234-");
  s.AppendFormatted(64, "%s", "!");
  EXPECT_STREQ(s.Get(), "1234-!");
  s.Set(nullptr);
  EXPECT_EQ(s.GetLength(), 0);

  WDL_String a("one");
  WDL_String b = a;
  b.Append("two");
  EXPECT_STREQ(a.Get(), "one");
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
  WDL_Mutex m;
  {
    WDL_MutexLock outer(&m);
    WDL_MutexLock inner(&m);  // a holder takes it again without blocking
  }

  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      WDL_MutexLock lock(&m);
      // A plain int, so unlocked increments from two threads would race and could lose counts.
      ++counter;
    }
  };
  std::thread t1(work);
  std::thread t2(work);
  t1.join();
  t2.join();
  EXPECT_EQ(counter, 40000);
}
