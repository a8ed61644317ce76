// A fresh temporary directory per test, with the kinds of files the tests compare:
// regular, sparse, FIFO, directory.
#pragma once

#include <cstdint>
#include <string>

namespace e2e {

// A fresh directory under the temporary directory, removed with everything in it when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string path_of(const std::string& name) const;

  // Writes a regular file holding exactly these bytes; returns its full path.
  std::string make_file(const std::string& name, const std::string& content) const;
  // A file of this length that holds no data blocks (all bytes 0), made with truncate.
  std::string make_sparse(const std::string& name, std::int64_t length) const;
  // Where the file system says the file's first hole begins (its length when it tells
  // of none); -1 when the file cannot be opened or asked.
  std::int64_t first_hole(const std::string& name) const;
  // Overwrites bytes of an existing file at an offset, keeping the file sparse elsewhere.
  void write_at(const std::string& name, std::int64_t offset, const std::string& bytes) const;
  std::string make_fifo(const std::string& name) const;
  std::string make_directory(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace e2e
