#pragma once
// While it lives, every SQLite file of this process fails its writes with SQLITE_FULL, as on a
// disk with no space left (a file size limit gives SQLite an I/O error instead). Files stay
// readable. Not for use from two tests at once: it replaces the process's default VFS.
#include <map>
#include <memory>

#include <sqlite3.h>

namespace fw::testing {

class SqliteFullDisk {
 public:
  SqliteFullDisk() {
    s_real = sqlite3_vfs_find(nullptr);
    m_vfs = *s_real;
    m_vfs.zName = "fw-full-disk";
    m_vfs.xOpen = &Open;
    sqlite3_vfs_register(&m_vfs, /*makeDflt=*/1);
  }
  ~SqliteFullDisk() {
    sqlite3_vfs_register(s_real, 1);
    sqlite3_vfs_unregister(&m_vfs);
  }
  SqliteFullDisk(const SqliteFullDisk&) = delete;
  SqliteFullDisk& operator=(const SqliteFullDisk&) = delete;

 private:
  // The file is the real VFS's own; only its method table is swapped for a copy whose writes fail.
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    int rc = s_real->xOpen(s_real, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods) {
      auto& copy = Tables()[file->pMethods];
      if (!copy) {
        copy = std::make_unique<sqlite3_io_methods>(*file->pMethods);
        copy->xWrite = [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_FULL; };
        copy->xTruncate = [](sqlite3_file*, sqlite3_int64) { return SQLITE_FULL; };
      }
      file->pMethods = copy.get();
    }
    return rc;
  }
  static std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>>& Tables() {
    static std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>> tables;
    return tables;
  }
  static inline sqlite3_vfs* s_real = nullptr;
  sqlite3_vfs m_vfs{};
};

}  // namespace fw::testing
