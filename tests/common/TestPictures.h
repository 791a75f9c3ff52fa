#pragma once
// Where a test puts a picture it draws for a person to look at: under the build's pictures/
// folder (VEXLORA_PICTURE_DIR), never in whatever folder the test happens to run in. The folder
// is made when missing: no test counts on another having made it.
#include <filesystem>
#include <string>
#include <system_error>

// The path of the picture name (which may hold a subfolder, as "redraw/x.png").
inline std::string PicturePath(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(VEXLORA_PICTURE_DIR) / name;
  std::error_code ignored;  // a folder that cannot be made fails the write, which tests check
  std::filesystem::create_directories(path.parent_path(), ignored);
  return path.string();
}
