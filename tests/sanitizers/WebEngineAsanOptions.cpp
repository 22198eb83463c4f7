// Linked into the test programs that run the web engine, in the sanitizer build only.
// The engine's own code (inside the Qt WebEngine library, not ours) deletes objects
// through a pointer whose static type has another size, which the address sanitizer
// reports as a new/delete type mismatch; that check cannot be suppressed per library,
// so it is off in these programs. Every other check stays on.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
