// The numbers the page's scripts and the WebAssembly (web_host.cpp) know the
// inputs and the keys by, written here alone: the build makes web_host.cpp's
// tables from this file (tools/make_page_numbers.py), in this order.
var VelkoraNumbers = {
  Kind: {Key: 0, Typed: 1, Click: 2},
  Key: {Character: 0, Return: 1, Escape: 2, Backspace: 3, Tab: 4, Up: 5, Down: 6, Left: 7, Right: 8, Function: 9},
};
