/*
 * Hashes picture keys and keeps the pictures in a list ordered by use, beside an index from key
 * hash to list node. A lookup moves its hit to the front; a store or a lower limit drops from the
 * back. List, index and byte count must change together, since eviction relies on the count to
 * know when to stop.
 */
#include "IBitmapCache.h"

#include <cstring>
#include <utility>

uint64_t IBitmapCache::HashOf(std::string_view key) {
  // Four independent lanes of eight bytes: a key is hashed on every draw and runs to several
  // hundred bytes.
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = key.data();
  size_t n = key.size();
  // Starting from the length sets apart keys that differ only in trailing zero bytes, which the
  // padded tail would merge.
  uint64_t h[4] = {n, 0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull};
  const auto mix = [](uint64_t lane, uint64_t word) {
    lane = (lane ^ word) * kMul;
    return lane ^ (lane >> 29);
  };
  for (; n >= 32; p += 32, n -= 32) {
    for (int i = 0; i < 4; ++i) {
      uint64_t word;
      std::memcpy(&word, p + 8 * i, 8);
      h[i] = mix(h[i], word);
    }
  }
  // At most 31 bytes are left, taken as 8, 8, 8 and 7, so i stays below 4.
  for (int i = 0; n > 0; ++i) {
    uint64_t word = 0;
    const size_t take = n < 8 ? n : 8;
    std::memcpy(&word, p, take);
    h[i] = mix(h[i], word);
    p += take;
    n -= take;
  }
  uint64_t out = h[0];
  for (int i = 1; i < 4; ++i) out = mix(out, h[i]);
  return mix(out, out >> 31);
}

IBitmapCache::Picture* IBitmapCache::Find(const std::string& key) {
  if (mBypass) return nullptr;
  const auto found = mIndex.find(mHash(key));
  if (found == mIndex.end() || found->second->picture.key != key) return nullptr;
  // Relinks the node without moving it, so the iterator in mIndex stays valid.
  mPictures.splice(mPictures.begin(), mPictures, found->second);
  return &found->second->picture;
}

void IBitmapCache::Keep(Picture picture) {
  if (mBypass || picture.w <= 0 || picture.h <= 0 || picture.span < picture.w || !picture.pixels) return;
  const size_t bytes = BytesOf(picture.key.size(), picture.span, picture.h);
  // Also lets the eviction loop end: an empty list counts 0 bytes, and then the picture fits.
  if (bytes > mLimit) return;
  const uint64_t hash = mHash(picture.key);
  const auto found = mIndex.find(hash);
  if (found != mIndex.end()) {
    const auto kept = found->second;
    mBytes -= BytesOf(kept->picture.key.size(), kept->picture.span, kept->picture.h);
    mIndex.erase(found);
    mPictures.erase(kept);
  }
  while (mBytes + bytes > mLimit) DropOldest();
  // Only the key's bytes are counted.
  picture.key.shrink_to_fit();
  mPictures.push_front(Kept{hash, std::move(picture)});
  mIndex.emplace(hash, mPictures.begin());
  mBytes += bytes;
}

void IBitmapCache::Clear() {
  mIndex.clear();
  mPictures.clear();
  mBytes = 0;
}

void IBitmapCache::SetLimit(size_t bytes) {
  mLimit = bytes;
  while (mBytes > mLimit) DropOldest();
}

void IBitmapCache::DropOldest() {
  // A reference into the node, so pop_back must come last.
  const Kept& oldest = mPictures.back();
  mBytes -= BytesOf(oldest.picture.key.size(), oldest.picture.span, oldest.picture.h);
  mIndex.erase(oldest.hash);
  mPictures.pop_back();
}
