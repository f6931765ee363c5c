# The AddressSanitizer + UndefinedBehaviorSanitizer run (`scripts/test --sanitize`):
# a build folder of its own, and the sanitizers' options for every test process
# (the helper programs the tests start inherit them).
sanitize_env() {
  local supp=$ROOT/scripts/sanitize
  # Any finding fails the test: ASan and UBSan stop the process with exit code 1.
  export ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:abort_on_error=0:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp
  export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
}
