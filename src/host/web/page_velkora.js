// Velkora: the one object between the WebAssembly and the page's scripts, and
// among the scripts. Each script adds its part, in the order CMakeLists.txt
// lists them (WEB_SCRIPTS); while it loads a script names only the parts added
// before it, and any part once the page runs.
//
//   numbers      the numbers the inputs and keys cross the WebAssembly boundary
//                by, written here alone: the build makes web_host.cpp's tables
//                from them (tools/make_page_numbers.py)
//   sound        the beeper through Web Audio (page_sound.js)
//   zip          ZIP archives of the class folder (page_zip.js)
//   folder       the class folder's files in memory and their changes (page_store.js)
//   localStore   the class folder kept in this browser's IndexedDB (page_store.js)
//   remoteStore  the class folder kept by the class server (page_remote.js)
//   files        the teacher's view of the class folder (page_files.js)
//   keypad       the on-screen keypad (page_keypad.js)
//   classList    the class list at the name entry (page_class_list.js)
//   store        the store in use, chosen once as the page starts: remoteStore
//                when the page came from the class server, else localStore (page.js)
//   page         the canvas, the input, the strip and the program's start (page.js)
//
// web_host.cpp and web_library.js reach the page through Velkora.page,
// Velkora.store and Velkora.sound; the tests read the parts the same way.
var Velkora = {
  numbers: {
    Kind: {Key: 0, Typed: 1, Click: 2},
    Key: {Character: 0, Return: 1, Escape: 2, Backspace: 3, Tab: 4, Up: 5, Down: 6, Left: 7, Right: 8, Function: 9},
  },
};
