// Defines what VORKATEL_COPYABLE declares, for a class whose fields copy themselves.

#pragma once

// The definitions stay out of the public headers so that the library exports them, and so that the
// library's own code frees what it allocated.
#define VORKATEL_DEFINE_COPYABLE(Class)                  \
  Class::Class(const Class& other) = default;            \
  Class& Class::operator=(const Class& other) = default; \
  Class::~Class() = default

// The same, with the default constructor.
#define VORKATEL_DEFINE_VALUE(Class) \
  Class::Class() = default;          \
  VORKATEL_DEFINE_COPYABLE(Class)
