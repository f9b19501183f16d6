// VORKATEL_API marks what the library exports. Everything else in it is hidden.

#pragma once

#if !defined(_WIN32)
#define VORKATEL_API __attribute__((visibility("default")))
#elif defined(VORKATEL_BUILDING)
#define VORKATEL_API __declspec(dllexport)
#else
#define VORKATEL_API __declspec(dllimport)
#endif
