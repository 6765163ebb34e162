// The teacher's side of a class on the class server: the sign-in, the live
// report, the pupils' files, the class list, the QR code of the pupils'
// address and what is going on now, each only for a signed-in teacher of that
// class; and the class list for the pupils' name entry. Plain C++ over
// HttpRequest values: the server's HTTP library calls these, the tests too.
//
// The routes below /<class>/teacher are one table in teacher_routes.cpp: each
// with its method, what it needs (a signed-in teacher; a form of the class's
// own pages, whose POST sends the session's token in the field "token" or the
// header X-Velkora-Token) and the longest body it takes.
#pragma once

#include <string>

#include "server/http_exchange.h"
#include "server/served_class.h"

HttpResponse teacherRoute(const ServedClass& served, const HttpRequest& request);
// The longest body a route of the path (below the class's prefix) takes: 0 for
// a path no route takes a body on, which is refused before a byte is read.
size_t teacherBodyLimit(const std::string& path);

// A teacher whom the school's portal launched into the class: a session
// opened without the class password, and the way to the teacher's pages.
HttpResponse teacherSignedInByPortal(const ServedClass& served, const HttpRequest& request);

// GET /<class>/api/class-list for the pupils' page: {"names": [...]}, an empty
// list when the class has none. Takes no body.
HttpResponse classListRoute(const ServedClass& served, const HttpRequest& request);

// The address pupils open ("http://192.168.1.10:8080"), when the server knows
// it better than the Host the teacher's browser used; empty to use that.
void setPupilsAddressBase(const std::string& base);
