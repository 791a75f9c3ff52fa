// .fxp parameter files: a 56-byte big-endian header, then one big-endian float per parameter,
// normalised to 0..1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "IPlugBase.h"

namespace {

const int kFXPHeaderSize = 56;
const int kFXPNameOffset = 28;
const int kFXPNameSize = FXP_PROGRAM_NAME_BYTES - 1;

uint32_t FourCC(const char* text) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

void PutBE32(ByteChunk* chunk, uint32_t value) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  chunk->PutBytes(bytes, 4);
}

uint32_t GetBE32(const unsigned char* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

// 0xMMMMmmpp as the decimal the file stores: 0x00010200 gives 1200.
uint32_t FXPVersion(int version) {
  uint32_t v = static_cast<uint32_t>(version);
  return (v >> 16) * 1000u + ((v >> 8) & 255u) * 100u + (v & 255u);
}

// The file's name without its folders and without the extension from its last ".".
void FileBaseName(const char* path, WDL_String* out) {
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  if (backslash && (!slash || backslash > slash)) slash = backslash;
  out->Set(slash ? slash + 1 : path);
  const char* dot = std::strrchr(out->Get(), '.');
  if (dot) out->SetLen(static_cast<int>(dot - out->Get()));
}

// A descriptor of a regular file, or -1. Anything else (a FIFO, a device, a link to one) is
// refused before it is opened, and opened without blocking in case it was swapped since: a
// preset path never holds up the editor, nor the audio waiting on it. A writer may create the
// file; it is truncated only once it is known to be regular.
int OpenRegularFile(const char* path, bool forWriting) {
  struct stat info;
  if (stat(path, &info) == 0) {
    if (!S_ISREG(info.st_mode)) return -1;
  } else if (!forWriting || errno != ENOENT) {
    return -1;
  }
  const int access = forWriting ? O_WRONLY | O_CREAT : O_RDONLY;
  const int fd = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (forWriting && ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

// A regular file opened for reading, with its size, or null.
FILE* OpenRegularFileForReading(const char* path, long* size) {
  const int fd = OpenRegularFile(path, false);
  if (fd < 0) return nullptr;
  struct stat info;
  FILE* fp = fstat(fd, &info) == 0 ? fdopen(fd, "rb") : nullptr;
  if (!fp) {
    close(fd);
    return nullptr;
  }
  *size = static_cast<long>(info.st_size);
  return fp;
}

// All of bytes into the regular file at path, created or truncated.
bool WriteRegularFile(const char* path, const unsigned char* bytes, size_t size) {
  const int fd = OpenRegularFile(path, true);
  if (fd < 0) return false;
  bool written = true;
  for (size_t done = 0; written && done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      written = false;
    }
  }
  if (close(fd) != 0) written = false;
  return written;
}

}  // namespace

bool IPlugBase::SaveProgramAsFXPName(WDL_String* path, const char* name) {
  if (!path || !path->GetLength()) return false;

  // The values are taken under the lock, as the audio thread writes some; the file is
  // written after it is left.
  ByteChunk file;
  {
    WDL_MutexLock lock(&mMutex);
    PutBE32(&file, FourCC("CcnK"));
    PutBE32(&file, 0);
    PutBE32(&file, FourCC("FxCk"));
    PutBE32(&file, 1);
    PutBE32(&file, static_cast<uint32_t>(mUniqueID));
    PutBE32(&file, FXPVersion(mVersion));
    PutBE32(&file, static_cast<uint32_t>(GetNParams()));
    char programName[kFXPNameSize] = {};
    for (int i = 0; name && i < kFXPNameSize - 1 && name[i]; ++i) programName[i] = name[i];
    file.PutBytes(programName, kFXPNameSize);
    for (int i = 0; i < GetNParams(); ++i) {
      float value = static_cast<float>(GetParam(i)->GetNormalized());
      uint32_t bits;
      std::memcpy(&bits, &value, sizeof(bits));
      PutBE32(&file, bits);
    }
  }
  return WriteRegularFile(path->Get(), file.GetBytes(), static_cast<size_t>(file.Size()));
}

bool IPlugBase::SaveProgramAsFXP(WDL_String* path) {
  IPreset* current = mPresets.Get(mCurrentPresetIdx);
  return SaveProgramAsFXPName(path, current ? current->mName : "");
}

// A file is taken only with this plug-in's header and a value for every parameter: anything
// shorter or with another header would apply values that mean something else. Bytes after
// the values are not read.
bool IPlugBase::ReadFXP(WDL_String* path, WDL_TypedBuf<double>* values, char* name) {
  if (!path || !path->GetLength()) return false;
  const int nParams = GetNParams();
  const long needed = kFXPHeaderSize + 4L * nParams;

  long size = 0;
  FILE* fp = OpenRegularFileForReading(path->Get(), &size);
  if (!fp) return false;
  ByteChunk file;
  bool read = false;
  if (size >= needed) {
    file.Resize(static_cast<int>(needed));
    read = std::fread(file.GetBytes(), 1, static_cast<size_t>(needed), fp) == static_cast<size_t>(needed);
  }
  std::fclose(fp);
  if (!read) {
    Trace(TRACE_ARGS, "unreadable or too short:%s", path->Get());
    return false;
  }

  const unsigned char* bytes = file.GetBytes();
  if (GetBE32(bytes) != FourCC("CcnK") || GetBE32(bytes + 12) != 1 ||
      GetBE32(bytes + 16) != static_cast<uint32_t>(mUniqueID) ||
      GetBE32(bytes + 24) != static_cast<uint32_t>(nParams) || GetBE32(bytes + 8) != FourCC("FxCk")) {
    Trace(TRACE_ARGS, "not a parameter file of this plug-in:%s", path->Get());
    return false;
  }

  if (name) {
    std::memcpy(name, bytes + kFXPNameOffset, kFXPNameSize);
    name[kFXPNameSize] = '\0';
  }
  double* out = values->Resize(nParams);
  for (int i = 0; i < nParams; ++i) {
    uint32_t bits = GetBE32(bytes + kFXPHeaderSize + 4 * i);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    out[i] = value;
  }
  return true;
}

bool IPlugBase::LoadProgramFromFXP(WDL_String* path, bool applyOnly) {
  WDL_TypedBuf<double> values;
  char name[FXP_PROGRAM_NAME_BYTES];
  if (!ReadFXP(path, &values, name)) return false;
  ApplyFXP(values, name, applyOnly);
  return true;
}

void IPlugBase::ApplyFXP(const WDL_TypedBuf<double>& values, const char* name, bool applyOnly) {
  // The parameters change under the lock, as the audio thread writes some, and the program
  // reported to the host is part of the same change.
  ParamChanges changes(this);
  // SetNormalized clamps, NaN included, so no stored float reaches a parameter out of range.
  for (int i = 0; i < GetNParams() && i < values.GetSize(); ++i) GetParam(i)->SetNormalized(values.Get()[i]);

  if (applyOnly) {
    ParamChangeSweep();
  } else {
    ModifyCurrentPreset(name);
    // The slot now holds a state: restoring it must not turn it into a fresh "user preset",
    // which would drop the file's name and tell the product nothing.
    IPreset* current = mPresets.Get(mCurrentPresetIdx);
    if (current) current->mInitialized = true;
    // Without a current slot to restore from, the product must still take the new values.
    if (!RestorePreset(mCurrentPresetIdx, false)) ParamChangeSweep();
  }
  InformHostOfProgramChange();
}

bool IPlugBase::LoadProgramFromFXPtoPreset(WDL_String* path) {
  IPreset* preset = ReadFXPPreset(path);
  if (!preset) return false;
  WDL_MutexLock lock(&mMutex);
  mPresets.Add(preset);
  // The parameters keep their values; the product hears of every one, as after a restore.
  ParamChangeSweep();
  RedrawParamControls();
  return true;
}

IPreset* IPlugBase::ReadFXPPreset(WDL_String* path) {
  WDL_TypedBuf<double> values;
  if (!ReadFXP(path, &values, nullptr)) return nullptr;
  IPreset* preset = new IPreset;
  preset->mInitialized = true;
  WDL_String baseName;
  FileBaseName(path->Get(), &baseName);
  CopyBounded(preset->mName, baseName.Get(), MAX_PRESET_NAME_LEN);
  // The state the parameters serialise to once set to the file's values, made without them.
  for (int i = 0; i < GetNParams(); ++i) {
    const double value = GetParam(i)->Value(values.Get()[i]);
    preset->mChunk.Put(&value);
  }
  return preset;
}
