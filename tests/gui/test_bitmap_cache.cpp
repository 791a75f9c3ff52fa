// The editor's kept pictures: found by their whole key, bounded in bytes with the least recently
// used dropped first, emptied with every new back buffer.
#include <string>
#include <vector>

#include "gui_test_support.h"

namespace {

// A w x h picture whose pixels all hold value, under key.
IBitmapCache::Picture Picture(const std::string& key, int w, int h, uint32_t value = 1) {
  IBitmapCache::Picture p;
  p.key = key;
  p.w = w;
  p.h = h;
  p.span = w;
  p.pixels.reset(new uint32_t[static_cast<size_t>(w) * h], std::default_delete<uint32_t[]>());
  for (int i = 0; i < w * h; ++i) p.pixels.get()[i] = value;
  p.parts.push_back({0, h, 0, w, true});
  return p;
}

// The keys found, in the order asked, "-" for each not found.
std::string Found(IBitmapCache* cache, const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) out += cache->Find(key) ? key : "-";
  return out;
}

}  // namespace

TEST(BitmapCache, FindsOnlyTheWholeKey) {
  IBitmapCache cache;
  cache.Keep(Picture(std::string("ab\0c", 4), 2, 2, 7));
  EXPECT_EQ(cache.Find("ab"), nullptr) << "a key that is the start of another";
  EXPECT_EQ(cache.Find(std::string("ab\0d", 4)), nullptr) << "a key that differs after a zero byte";
  IBitmapCache::Picture* kept = cache.Find(std::string("ab\0c", 4));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->w, 2);
  EXPECT_EQ(kept->pixels.get()[3], 7u);
  cache.Keep(Picture(std::string("ab\0c", 4), 1, 1, 9));
  EXPECT_EQ(cache.Count(), 1) << "a picture under a kept key replaces it";
  EXPECT_EQ(cache.Bytes(), IBitmapCache::BytesOf(4, 1, 1));
  EXPECT_EQ(cache.Find(std::string("ab\0c", 4))->pixels.get()[0], 9u);
}

TEST(BitmapCache, KeysOfOneHashAreToldApartByTheirBytes) {
  // Every key of one length shares a hash here: only the whole key may find a picture.
  IBitmapCache cache(IBitmapCache::kDefaultLimitBytes, [](std::string_view key) { return uint64_t{key.size()}; });
  cache.Keep(Picture("ab", 2, 2, 7));
  // clang-format off
  struct Case { const char* what; std::string key; bool found; };
  const Case cases[] = {
    {"the key itself",               "ab",                   true},
    {"another of the same hash",     "ac",                   false},
    {"same hash after a zero byte",  std::string("a\0", 2), false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(cache.Find(c.key) != nullptr, c.found) << c.what;
  cache.Keep(Picture("ac", 1, 1, 9));
  EXPECT_EQ(cache.Count(), 1) << "a picture of the same hash replaces the kept one";
  EXPECT_EQ(cache.Bytes(), IBitmapCache::BytesOf(2, 1, 1));
  EXPECT_EQ(cache.Find("ab"), nullptr);
  ASSERT_NE(cache.Find("ac"), nullptr);
  EXPECT_EQ(cache.Find("ac")->pixels.get()[0], 9u);
}

TEST(BitmapCache, StaysWithinItsLimitDroppingTheLeastRecentlyUsed) {
  // Room for three pictures of 10 x 10 under one-byte keys.
  const size_t one = IBitmapCache::BytesOf(1, 10, 10);
  IBitmapCache cache(3 * one);
  EXPECT_EQ(cache.Limit(), 3 * one);
  // clang-format off
  struct Step { const char* what; char keep; const char* touch; const char* found; };
  const Step steps[] = {
    {"three fit",                      'c', "",   "abc"},
    {"the oldest goes for a fourth",   'd', "",   "-bcd"},
    {"a picture used is kept longest", 'e', "b",  "-b-de"},
    {"used again, then the next",      'f', "b",  "-b--ef"},
  };
  // clang-format on
  cache.Keep(Picture("a", 10, 10));
  cache.Keep(Picture("b", 10, 10));
  for (const Step& s : steps) {
    for (const char* t = s.touch; *t; ++t) ASSERT_NE(cache.Find(std::string(1, *t)), nullptr) << s.what;
    cache.Keep(Picture(std::string(1, s.keep), 10, 10));
    EXPECT_LE(cache.Bytes(), cache.Limit()) << s.what;
    // Probing in the order of the keys uses them in that order too, which the next steps expect.
    std::vector<std::string> keys;
    for (char k = 'a'; k <= s.keep; ++k) keys.push_back(std::string(1, k));
    EXPECT_EQ(Found(&cache, keys), s.found) << s.what;
  }
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.Bytes(), 3 * one);

  cache.Keep(Picture("big", 15, 15));
  EXPECT_EQ(cache.Count(), 1) << "a larger picture drops as many as it needs";
  cache.Keep(Picture("huge", 40, 40));
  EXPECT_EQ(cache.Find("huge"), nullptr) << "a picture above the limit on its own is not kept";
  EXPECT_NE(cache.Find("big"), nullptr) << "and drops nothing";

  cache.SetLimit(one);
  EXPECT_EQ(cache.Count(), 0) << "a lower limit drops what no longer fits";
  EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(BitmapCache, BypassedItFindsAndKeepsNothingButHoldsWhatItKept) {
  IBitmapCache cache;
  cache.Keep(Picture("a", 4, 4));
  cache.SetBypass(true);
  EXPECT_EQ(cache.Find("a"), nullptr);
  cache.Keep(Picture("b", 4, 4));
  EXPECT_EQ(cache.Count(), 1);
  cache.SetBypass(false);
  EXPECT_NE(cache.Find("a"), nullptr);
  EXPECT_EQ(cache.Find("b"), nullptr);
}

TEST_F(EditorTest, EveryNewBackBufferDropsTheKeptPictures) {
  // clang-format off
  struct Case { const char* what; void (*renew)(IGraphics*); };
  const Case cases[] = {
    {"a resize keeping the controls", [](IGraphics* g) { g->Resize(700, 400, 1); }},
    {"a resize with new controls",    [](IGraphics* g) { g->Resize(616, 352, 0); }},
    {"a new set of controls",         [](IGraphics* g) { g->NewGraphics(); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    IBitmapCache* cache = graphics->GetBitmapCache();
    cache->Keep(Picture("kept", 8, 8));
    ASSERT_EQ(cache->Count(), 1);
    c.renew(graphics);
    EXPECT_EQ(cache->Count(), 0) << c.what;
    EXPECT_EQ(cache->Bytes(), 0u) << c.what;
  }
}
