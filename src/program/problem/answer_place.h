// The three places of an answer, ones first as the pupil answers them.
#pragma once

enum class AnswerPlace { Ones, Tens, Hundreds };
