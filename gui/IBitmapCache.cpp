#include "IBitmapCache.h"

#include <utility>

IBitmapCache::Picture* IBitmapCache::Find(const std::string& key) {
  if (mBypass) return nullptr;
  const auto found = mIndex.find(std::string_view(key));
  if (found == mIndex.end()) return nullptr;
  mPictures.splice(mPictures.begin(), mPictures, found->second);
  return &*found->second;
}

void IBitmapCache::Keep(std::string key, int w, int h, std::unique_ptr<uint32_t[]> pixels) {
  if (mBypass || w <= 0 || h <= 0 || !pixels) return;
  const size_t bytes = BytesOf(key.size(), w, h);
  if (bytes > mLimit) return;
  const auto found = mIndex.find(std::string_view(key));
  if (found != mIndex.end()) {
    const auto picture = found->second;
    mBytes -= BytesOf(picture->key.size(), picture->w, picture->h);
    mIndex.erase(found);
    mPictures.erase(picture);
  }
  while (mBytes + bytes > mLimit) DropOldest();
  mPictures.push_front(Picture{std::move(key), w, h, std::move(pixels)});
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
  mBytes -= BytesOf(oldest.key.size(), oldest.w, oldest.h);
  mIndex.erase(std::string_view(oldest.key));
  mPictures.pop_back();
}
