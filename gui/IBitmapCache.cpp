#include "IBitmapCache.h"

#include <utility>

IBitmapCache::Picture* IBitmapCache::Find(const std::string& key) {
  if (mBypass) return nullptr;
  const auto found = mIndex.find(std::string_view(key));
  if (found == mIndex.end()) return nullptr;
  mPictures.splice(mPictures.begin(), mPictures, found->second);
  return &*found->second;
}

void IBitmapCache::Keep(Picture picture) {
  if (mBypass || picture.w <= 0 || picture.h <= 0 || picture.span < picture.w || !picture.pixels) return;
  const size_t bytes = BytesOf(picture.key.size(), picture.span, picture.h);
  if (bytes > mLimit) return;
  const auto found = mIndex.find(std::string_view(picture.key));
  if (found != mIndex.end()) {
    const auto kept = found->second;
    mBytes -= BytesOf(kept->key.size(), kept->span, kept->h);
    mIndex.erase(found);
    mPictures.erase(kept);
  }
  while (mBytes + bytes > mLimit) DropOldest();
  // Only the key's bytes are counted.
  picture.key.shrink_to_fit();
  mPictures.push_front(std::move(picture));
  mIndex.emplace(std::string_view(mPictures.front().key), mPictures.begin());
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
  const Picture& oldest = mPictures.back();
  mBytes -= BytesOf(oldest.key.size(), oldest.span, oldest.h);
  mIndex.erase(std::string_view(oldest.key));
  mPictures.pop_back();
}
