#pragma once
// Finished pictures kept by an editor, so that a picture drawn again from the same inputs is
// blitted instead of drawn: each is a bitmap in the engine's A,R,G,B bytes, found by a key that
// holds every input of its drawing (a changed input is another key, never a stale picture).
// Bounded in bytes, the least recently used pictures dropped first. Like the rest of the
// engine it is touched on the editor's thread only.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IBitmapCache {
 public:
  // Pixel and key bytes kept at most, unless set otherwise: every picture of the meter's whole
  // window at GUI scale 3 (about 12 MB; 1.4 MB at scale 1) and as much again for the pictures
  // that change on the way, such as the bars'.
  static constexpr size_t kDefaultLimitBytes = size_t{24} << 20;

  // A band of a picture's rows and the columns in it that hold visible pixels; opaque when every
  // pixel inside is. Pixels outside every part are fully transparent: a blit may skip them and
  // copy an opaque part as it is.
  struct Part {
    int top, bottom, left, right;
    bool opaque;
  };

  struct Picture {
    std::string key;
    int w = 0, h = 0;
    int span = 0;                      // pixels from one row to the next, at least w
    std::shared_ptr<uint32_t> pixels;  // released, with whatever holds them, with the picture
    std::vector<Part> parts;           // top to bottom
  };

  // A key's 64-bit hash, by which the pictures are indexed; a hit still compares the whole key.
  using HashFunction = uint64_t (*)(std::string_view key);
  static uint64_t HashOf(std::string_view key);

  explicit IBitmapCache(size_t limitBytes = kDefaultLimitBytes, HashFunction hash = &HashOf)
      : mLimit(limitBytes), mHash(hash) {}
  IBitmapCache(const IBitmapCache&) = delete;
  IBitmapCache& operator=(const IBitmapCache&) = delete;

  // The bytes a picture of rows span pixels long and h high under key counts against the limit.
  static size_t BytesOf(size_t keyBytes, int span, int h) {
    return keyBytes + static_cast<size_t>(span) * static_cast<size_t>(h) * 4;
  }

  // The picture kept under key, now the most recently used; null when there is none.
  Picture* Find(const std::string& key);
  // Keeps a picture, dropping the least recently used ones until everything fits the limit. A
  // picture that alone exceeds the limit is not kept; one under a key already kept, or under one
  // of the same hash, replaces it.
  void Keep(Picture picture);
  // Drops every picture (a new back buffer or a new scene: nothing kept can be drawn again).
  void Clear();
  // A new limit; what no longer fits is dropped.
  void SetLimit(size_t bytes);
  // While set, nothing is found or kept and every picture is drawn anew; what is kept stays.
  void SetBypass(bool bypass) { mBypass = bypass; }

  size_t Limit() const { return mLimit; }
  size_t Bytes() const { return mBytes; }
  int Count() const { return static_cast<int>(mIndex.size()); }
  bool Bypassed() const { return mBypass; }
  // A buffer for making keys in, so that a draw allocates none.
  std::string* KeyBuffer() { return &mKeyBuffer; }

 private:
  void DropOldest();

  struct Kept {
    uint64_t hash;
    Picture picture;
  };
  std::list<Kept> mPictures;                                       // most recently used first
  std::unordered_map<uint64_t, std::list<Kept>::iterator> mIndex;  // by the hash of the key
  size_t mLimit;
  HashFunction mHash;
  std::string mKeyBuffer;
  size_t mBytes = 0;
  bool mBypass = false;
};
