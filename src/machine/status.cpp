/*
 * Keeps one HostStatus and sends it whole to the host each time the program sets its own status or
 * offers a different set of keys. Offered keys are first turned into the host's form, and that
 * form is what gets compared with the offer in force. Each accepted offer takes the next number; a
 * reset empties the rest, moves the number on and sends nothing itself.
 */
#include "machine/status.h"

#include <utility>

#include "machine/keyboard.h"
#include "machine/run_time.h"
#include "machine/services_reset_inside.h"

namespace machine {

namespace {

HostStatus Status;

void send() { machineHost().showStatus(Status); }

HostOfferedKey hostKeyOf(const OfferedKey& offered) {
  HostOfferedKey key;
  key.graph = offered.graph;
  key.label = offered.label;
  const Text& text = offered.key;
  const std::pair<const Text*, HostKey> named[] = {
      {&KeyText::Return, HostKey::Return},
      {&KeyText::Escape, HostKey::Escape},
      {&KeyText::Backspace, HostKey::Backspace},
      {&KeyText::Tab, HostKey::Tab},
      {&KeyText::Up, HostKey::Up},
      {&KeyText::Down, HostKey::Down},
      {&KeyText::Left, HostKey::Left},
      {&KeyText::Right, HostKey::Right},
  };
  for (const auto& [name, hostKey] : named)
    if (text == *name) {
      key.key = hostKey;
      return key;
    }
  for (int n = 1; n <= 10; ++n)
    if (text == KeyText::function(n)) {
      key.key = HostKey::Function;
      key.function = n;
      return key;
    }
  // A key text that matched no name and is not exactly one element long leaves '\0' as its
  // character.
  key.character = text.size() == 1 ? text[0] : '\0';
  return key;
}

}  // namespace

// A new run is a new offer: a key tapped before the start is not taken.
void resetStatus() {
  // Saved before the clearing, which would otherwise start the numbers again and let a new run
  // reuse an old one.
  const int offer = Status.keysOffer;
  Status = HostStatus{};
  Status.keysOffer = offer + 1;
  tapsCountFor(Status.keysOffer);
}

void showProgramStatus(std::any status) {
  Status.program = std::move(status);
  send();
}

void offerKeys(const std::vector<OfferedKey>& keys) {
  std::vector<HostOfferedKey> offered;
  offered.reserve(keys.size());
  for (const OfferedKey& key : keys) offered.push_back(hostKeyOf(key));
  if (offered == Status.keys) return;  // a screen read again offers what it did
  Status.keys = std::move(offered);
  // Raised before the send, so the host gets the keys together with the number just given to
  // tapsCountFor.
  tapsCountFor(++Status.keysOffer);
  send();
}

}  // namespace machine
