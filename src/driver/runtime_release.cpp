// Linked into the shared library alone, where the C++ runtime is linked in
// privately: what that runtime's static initialisers allocated goes back when
// the library is unloaded, so that a host loading and unloading it again and
// again keeps nothing of it.

// libstdc++'s own release of the pool it keeps for exceptions thrown when
// memory has run out (allocated as the library loads).
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

struct runtime_release {
    ~runtime_release() { __gnu_cxx::__freeres(); }
} runtime_release_at_unload;

}  // namespace
