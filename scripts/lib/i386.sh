# How this machine runs 32-bit x86 programs (the -m32 builds of the PLY reader
# and the import): by itself when its kernel runs them (IA32 emulation, with the
# i386 C library that g++-multilib brings), otherwise under qemu-i386, Debian's
# user-mode emulator. Under the emulator the sanitizers are weaker: LeakSanitizer
# cannot work there, and AddressSanitizer misreads the main thread's stack.
# Sourced by scripts/fuzz and tests/sanitized/run-tests.sh.

# i386_runner: sets the array i386_run to the command that runs a 32-bit program
# (empty when the kernel runs it itself) and i386_how to a few words saying which.
# GLINTWORK_I386_EMULATE=1 takes the emulator even where the kernel would do.
i386_runner() {
  local status=0
  i386_run=() i386_how="natively"
  if [ "${GLINTWORK_I386_EMULATE:-0}" != 1 ]; then
    i386_kernel_runs || status=$?
    case $status in
      0) return 0 ;;
      2) return 1 ;;
    esac
  fi
  if ! command -v qemu-i386 >/dev/null; then
    echo "this kernel runs no 32-bit programs and qemu-i386 is not installed (scripts/setup-deps installs qemu-user)" >&2
    return 1
  fi
  i386_run=(qemu-i386) i386_how="under qemu-i386"
}

# True when a 32-bit program built here starts and ends on this kernel. A
# compiler that cannot build one is an error, not a reason to emulate.
i386_kernel_runs() {
  local dir status=0
  dir=$(mktemp -d)
  printf 'int main(void) { return 0; }\n' >"$dir/probe.c"
  if ! cc -m32 "$dir/probe.c" -o "$dir/probe" 2>"$dir/cc.log"; then
    echo "cannot build a 32-bit program (scripts/setup-deps installs g++-multilib):" >&2
    cat "$dir/cc.log" >&2
    rm -rf "$dir"
    return 2
  fi
  "$dir/probe" 2>/dev/null || status=$?
  rm -rf "$dir"
  [ "$status" -eq 0 ]
}
