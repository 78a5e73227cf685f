// The identifier of an exported report: a 128-bit digest of the file's bytes,
// so that the same report always gives the same identifier, on any machine,
// and two different reports in practice never share one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvel_report
{
// MurmurHash3 (x64, 128 bits, seed 0) fed piece by piece: the digest of the
// pieces is that of their concatenation.
class ExportDigest
{
  public:
    void Add(const void* bytes, std::size_t length);
    // The digest as 32 lower-case hexadecimal digits (h1 then h2, each
    // most significant digit first). Ends the digest.
    std::string Hex();

  private:
    void _block(const unsigned char* block);

    std::uint64_t _h1 = 0;
    std::uint64_t _h2 = 0;
    std::uint64_t _length = 0;
    unsigned char _pending[16] = {};
    std::size_t _pendingLength = 0;
};

// The digest of the file at path in hex; false, with errno's cause in error,
// when the file cannot be read.
bool DigestFile(const std::string& path, std::string& hex, std::string& error);
} // namespace tarvel_report
