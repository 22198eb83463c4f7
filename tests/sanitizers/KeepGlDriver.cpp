// Linked into Orvek in the sanitizer build only. The web engine's GL driver (Mesa's
// DRI module and its GLX vendor library) is unloaded at the exit with the option
// tables it allocated still held by its globals; once unmapped, the leak check sees
// them as lost from an unknown module, which no suppression can name. Those two stay
// mapped, so what they hold stays reachable; every other module unloads as usual.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" int dlclose(void* handle) {
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name &&
        (std::strstr(map->l_name, "/dri/") || std::strstr(map->l_name, "libGLX_mesa"))) {
        return 0;
    }
    return next(handle);
}
