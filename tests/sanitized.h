// KESTRUN_SANITIZED is defined when AddressSanitizer or ThreadSanitizer
// watches the build: tests that cap the process's address space cannot run
// under them, whose shadow memory alone is larger than any such cap. GCC
// says so by macros, clang by __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRUN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTRUN_SANITIZED 1
#endif
#endif
