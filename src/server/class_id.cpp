#include "server/class_id.h"

#include "machine/utf8.h"

namespace {

constexpr size_t LongestClassId = 64;

}  // namespace

bool isClassId(const std::string& id) {
  if (id.empty() || id.size() > LongestClassId || id[0] == '.' || !machine::isValidUtf8(id)) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const auto byte = static_cast<unsigned char>(id[i]);
    // A slash or backslash would split the address (browsers take "\\" for "/"), "%" be read as an escape.
    if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\' || byte == '%') return false;
    if (byte == 0xC2 && static_cast<unsigned char>(id[i + 1]) < 0xA0) return false;  // C1's controls
  }
  return true;
}

bool isReservedClassId(const std::string& id) { return id == ReservedClassId; }

const char* const ReservedClassIdNote =
    "「lti」は学習eポータルからの起動のアドレス（/lti/）に使われているので、クラスの名前にできません。"
    "ほかの名前にしてください。";
