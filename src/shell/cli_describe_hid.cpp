// zova --describe-hid FILE|-: what our descriptor parser makes of a report descriptor, as JSON.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/hid/descriptor_text.h"
#include "device/hid/report_descriptor.h"
#include "shell/cli.h"

namespace zova {

namespace {

// Reads until a short chunk, which means end of file or an error; ferror() tells the two apart.
// The size limit is tested after each chunk, so endless input stops being collected at most one
// chunk past it.
bool read_all(std::FILE* file, std::string& data) {
  char chunk[4096];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, file);
    data.append(chunk, n);
    if (data.size() > hid::kMaxDescriptorInput) return true;  // refused by the decoder
    if (n < sizeof chunk) return !std::ferror(file);
  }
}

}  // namespace

// Returns 2 for a wrong argument count and 1 when reading, decoding or parsing fails. JSON goes to
// standard output and messages to standard error, so the output can be piped.
int run_describe_hid(const CliArgs& args) {
  if (args.rest.size() != 1) {
    std::fprintf(stderr, "usage: zova --describe-hid FILE   (FILE may be - for standard input)\n");
    return 2;
  }
  const std::string& name = args.rest[0];
  std::string input;
  if (name == "-") {
    if (!read_all(stdin, input)) {
      std::fprintf(stderr, "zova: cannot read standard input\n");
      return 1;
    }
  } else {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
      std::fprintf(stderr, "zova: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
      return 1;
    }
    const bool ok = read_all(file, input);
    // Closed before the result is tested, so the failure path does not leak the file.
    std::fclose(file);
    if (!ok) {
      std::fprintf(stderr, "zova: cannot read %s\n", name.c_str());
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  std::string error;
  // Decoding turns the input text or data into descriptor bytes; the parser below works on those
  // bytes, and so does the JSON.
  if (!hid::decode_descriptor_input(input, bytes, error)) {
    std::fprintf(stderr, "zova: %s: %s\n", name.c_str(), error.c_str());
    return 1;
  }
  hid::ReportDescriptor descriptor;
  if (!hid::parse_report_descriptor(bytes, descriptor, &error)) {
    std::fprintf(stderr, "zova: %s: not a valid report descriptor: %s\n", name.c_str(),
                 error.c_str());
    return 1;
  }
  const std::string json = hid::describe_descriptor_json(bytes, descriptor);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return 0;
}

}  // namespace zova
