#pragma once
// Whether writing to one of two files the runner has open would write over the other.
#include <sys/stat.h>

// One file on one file system: an inode number is that file's only on its own device. A
// character device (/dev/null, a terminal) keeps nothing, so nothing written there replaces
// anything, however often it is written to.
inline bool WritesOver(const struct stat& a, const struct stat& b) {
  return !S_ISCHR(a.st_mode) && !S_ISCHR(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
