// A scripted answerer in place of the message box: it writes what it was asked to standard error,
// as one line "box: <caption> | <text with line feeds shown as /> [OK]" (or [Yes/No]), and
// answers with `scripted_answer`. With MESSAGE_BOX_GIVEN_UP it waits, as a box on the screen
// would, until the boxes are told to give up (at most 10 s), and then answers.
#pragma once

extern int scripted_answer;
void use_scripted_message_box(int answer);
