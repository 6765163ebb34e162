/*
 * Frees both record channels; fileStep calls it after a failure.
 */
#include "program/records/channels.h"

#include "machine/files.h"

using namespace machine;

void closeFileChannels() {
  closeChannel(WrongAnswerChannel);
  closeChannel(WorkChannel);
}
