// The wrong-answer viewer behind the menu's second button.
#pragma once

void showWrongAnswers();
