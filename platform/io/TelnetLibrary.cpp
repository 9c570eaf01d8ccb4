// libtelnet, loaded when the first telnet line is made instead of with the
// program: a door on the standard streams or a plain socket never maps it,
// nor the zlib it brings, and keeps their relocated pages to itself. The
// functions the telnet line calls are defined here under libtelnet's own
// names; the first call loads the library and each then goes on to the
// library's own function.
#include <dlfcn.h>
#include <libtelnet.h>

#include <cstring>
#include <string>

#include "RunTimeError.h"

namespace glintra {

namespace {

struct TelnetLibrary {
  decltype(&::telnet_init) init;
  decltype(&::telnet_free) free;
  decltype(&::telnet_recv) recv;
  decltype(&::telnet_send) send;
  decltype(&::telnet_negotiate) negotiate;
};

template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
  void* address = dlsym(handle, name);
  if (address == nullptr) return false;
  std::memcpy(&function, &address, sizeof address);
  return true;
}

// The library the program was built against (its soname), kept loaded for
// the rest of the run; a program that cannot load it cannot speak telnet,
// which is file not found (53) on the line that needs it.
const TelnetLibrary& Telnet() {
  static const TelnetLibrary library = [] {
    TelnetLibrary t{};
    void* handle = dlopen(GLINTRA_TELNET_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr || !Find(handle, "telnet_init", t.init) ||
        !Find(handle, "telnet_free", t.free) || !Find(handle, "telnet_recv", t.recv) ||
        !Find(handle, "telnet_send", t.send) || !Find(handle, "telnet_negotiate", t.negotiate)) {
      const char* why = dlerror();
      throw RunTimeError(53, 0,
                         std::string(GLINTRA_TELNET_LIBRARY ": ") + (why ? why : "cannot be loaded"));
    }
    return t;
  }();
  return library;
}

}  // namespace

}  // namespace glintra

extern "C" {

telnet_t* telnet_init(const telnet_telopt_t* telopts, telnet_event_handler_t eh,
                      unsigned char flags, void* user_data) {
  return glintra::Telnet().init(telopts, eh, flags, user_data);
}

void telnet_free(telnet_t* telnet) { glintra::Telnet().free(telnet); }

void telnet_recv(telnet_t* telnet, const char* buffer, size_t size) {
  glintra::Telnet().recv(telnet, buffer, size);
}

void telnet_send(telnet_t* telnet, const char* buffer, size_t size) {
  glintra::Telnet().send(telnet, buffer, size);
}

void telnet_negotiate(telnet_t* telnet, unsigned char cmd, unsigned char opt) {
  glintra::Telnet().negotiate(telnet, cmd, opt);
}

}  // extern "C"
