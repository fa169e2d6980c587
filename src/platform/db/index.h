// The index store: the records of a table in the order of a fixed-length key
// text, kept in a file of our own.
//
// File layout (all numbers little-endian):
//   0   8 bytes  magic "TWINIDX1"
//   8   u32      key length K (bytes)
//   12  u32      number of entries N
//   16  u32      length L of the key expression text
//   20  u32      reserved, 0
//   24  L bytes  key expression text (for information; the store does not
//                evaluate it)
//   then N entries of K + 4 bytes: the key, then the record number (u32),
//   in ascending key order (bytes compared as unsigned), equal keys in
//   record-number order.
// A file whose size does not match this layout is refused as damaged.
//
// A build makes one pass over the table in physical order, deleted records
// included, computing each key into one flat buffer (no allocation per
// record), then sorts record numbers by key.
#ifndef TWIN_PLATFORM_DB_INDEX_H_
#define TWIN_PLATFORM_DB_INDEX_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/host.h"
#include "platform/core/status.h"

namespace twin {

class DbfTable;

// Computes the key of the table's current record into *key. The store cuts
// or blank-pads it to the index's key length. *key keeps its capacity from
// one record to the next, so assigning into it does not allocate.
using IndexKeyFn = std::function<Status(std::string* key)>;

class IndexFile {
 public:
  static constexpr size_t kNotFound = static_cast<size_t>(-1);

  // Builds an index over every record of table into the file at path
  // (replaced if it exists) and returns it open. key_length 0 takes the
  // length of the first record's key. The table's current record is moved;
  // the caller repositions it. A key function error stops the build, the
  // partial file is removed and the error is returned.
  static Status Build(Host* host, DbfTable* table, const std::string& path,
                      std::string_view key_expression, int key_length, const IndexKeyFn& key_fn,
                      std::unique_ptr<IndexFile>* out);
  // Opens an index file written by Build.
  static Status Open(Host* host, const std::string& path, std::unique_ptr<IndexFile>* out);
  // Removes an index file.
  static Status Erase(Host* host, const std::string& path);

  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& key_expression() const { return expression_; }
  int key_length() const { return key_length_; }
  size_t size() const { return recnos_.size(); }

  // Entry pos (0-based) in key order.
  uint32_t RecNoAt(size_t pos) const { return recnos_[pos]; }
  std::string_view KeyAt(size_t pos) const {
    return std::string_view(keys_.data() + pos * static_cast<size_t>(key_length_),
                            static_cast<size_t>(key_length_));
  }
  // Position of the entry of record recno, or kNotFound.
  size_t PositionOf(uint32_t recno) const;
  // After a pack or zap of the table: new_recno[old - 1] is the new number
  // of record old, 0 for a record that is gone. Keys keep their order; the
  // file is written again.
  Status Renumber(Host* host, const std::vector<uint32_t>& new_recno);
  // Writes the whole index to its file.
  Status Save(Host* host) const;
  // Gives record recno the key (cut or blank-padded to the key length),
  // adding the record when the index does not hold it yet. The file is
  // written by Save; dirty() says whether it needs to be.
  void Put(uint32_t recno, std::string_view key);
  bool dirty() const { return dirty_; }
  void set_clean() { dirty_ = false; }

  // First position whose key is at least key (compared over key's length,
  // as SEEK does with a shorter key), or size() when there is none.
  size_t LowerBound(std::string_view key) const;

 private:
  IndexFile() = default;
  static Status BuildInMemory(Host* host, DbfTable* table, const std::string& path,
                              std::string_view key_expression, int key_length,
                              const IndexKeyFn& key_fn, std::unique_ptr<IndexFile>* out);
  void BuildPositions();

  std::string path_;
  std::string expression_;
  int key_length_ = 0;
  std::vector<char> keys_;          // size() * key_length_ bytes, in key order
  std::vector<uint32_t> recnos_;    // record number of each entry
  std::vector<uint32_t> position_;  // position_[recno - 1] = pos + 1, 0 when absent
  bool dirty_ = false;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_DB_INDEX_H_
