# The house style: every C++ file as .clang-format writes it.
check_format()
{
  local files
  files=$(cd "$ROOT" && git ls-files -- '*.h' '*.cpp' 2>/dev/null || true)
  [ -z "$files" ] && files=$(cd "$ROOT" && find src tests tools bench \( -name '*.h' -o -name '*.cpp' \))
  if ! (cd "$ROOT" && echo "$files" | xargs clang-format --dry-run --Werror 2>/tmp/velmora-format.$$); then
    echo "Arquivos fora do estilo da casa (rode: clang-format -i ARQUIVO):"
    grep -o '^[^:]*\.\(h\|cpp\)' /tmp/velmora-format.$$ | sort -u | sed 's/^/  /'
    rm -f /tmp/velmora-format.$$
    return 1
  fi
  rm -f /tmp/velmora-format.$$
}
