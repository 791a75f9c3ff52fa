#pragma once
// The runner as a user starts it from a shell: its status and what it wrote to stdout and stderr.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A word the shell passes on as it is.
inline std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The runner with args, its output caught in the folder scratch; started in the folder from
// where one is given, so that relative paths are taken from there. Given a number of seconds, a
// run still going after them is stopped, with the status 137 (a run that would hang fails).
inline RunResult RunRunner(const std::vector<std::string>& args, const std::string& scratch,
                           const std::string& from = "", int seconds = 0) {
  std::string command = from.empty() ? "" : "cd " + Quote(from) + " && ";
  if (seconds > 0) command += "timeout -s KILL " + std::to_string(seconds) + " ";
  command += Quote(VEXLORA_RUNNER);
  for (const std::string& a : args) command += " " + Quote(a);
  const std::string out = scratch + "/out.txt", err = scratch + "/err.txt";
  command += " >" + Quote(out) + " 2>" + Quote(err);
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}
