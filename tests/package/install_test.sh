#!/usr/bin/env bash
# install_test.sh BUILD_DIR: makes the .deb from a built tree, unpacks it into a
# scratch root and checks what a user's desktop would get.
set -euo pipefail
BUILD=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FALHA: $*"
  failures=$((failures + 1))
}

(cd "$BUILD" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log"
  exit 1
}
deb=$(ls "$scratch"/out/velmora_*.deb)
echo "pacote: $(basename "$deb")"

depends=$(dpkg-deb --field "$deb" Depends)
for dep in firebird3.0-server-core libfbclient2 libqt6widgets6 fonts-dejavu-core; do
  grep -q "$dep" <<<"$depends" || fail "Depends sem $dep: $depends"
done

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/velmora usr/bin/velmora-admin \
  usr/share/velmora/Modelo.docx usr/share/velmora/Relatorios/RELPADRAO.rtm \
  usr/share/velmora/db/schema.sql usr/share/velmora/db/migrations/0002-historico.sql \
  usr/share/applications/velmora.desktop \
  usr/share/icons/hicolor/scalable/apps/velmora.svg \
  usr/lib/systemd/system/velmora-copia.service usr/lib/systemd/system/velmora-copia.timer \
  usr/share/velmora/velmora-copia.default; do
  [ -s "$root/$f" ] || fail "falta $f"
done
[ -x "$root/usr/bin/velmora" ] || fail "velmora não é executável"
# nothing of the tests or of the build goes into the package
extra=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/velmora$' -e '^./usr/bin/velmora-admin$' \
  -e '^./usr/share/velmora/' -e '^./usr/share/applications/velmora.desktop$' \
  -e '^./usr/share/icons/hicolor/scalable/apps/velmora.svg$' -e '^./usr/share/doc/' \
  -e '^./usr/lib/systemd/system/velmora-copia\.\(service\|timer\)$' || true)
[ -z "$extra" ] || fail "arquivos a mais no pacote: $extra"

# The copy units come disabled: nothing enables them at install.
[ ! -e "$root/etc/systemd" ] || fail "unidades do systemd habilitadas no pacote"
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q -e postinst -e preinst; then
  fail "o pacote traz scripts de instalação (as unidades devem vir desligadas)"
fi
grep -q '^ExecStart=/usr/bin/velmora-admin backup-auto ' "$root/usr/lib/systemd/system/velmora-copia.service" ||
  fail "o serviço de cópia não chama velmora-admin backup-auto"

desktop-file-validate "$root/usr/share/applications/velmora.desktop" || fail "entrada .desktop inválida"
grep -qx 'Exec=velmora' "$root/usr/share/applications/velmora.desktop" || fail "Exec da entrada .desktop"

# The version block survives stripping.
readelf -p .velmora_version "$root/usr/bin/velmora" | grep -q 'ProductName=Velmora' || fail "sem bloco de versão"

# The installed velmora-admin finds its scripts in share/velmora/db.
"$root/usr/bin/velmora-admin" create "$scratch/novo.fdb" >"$scratch/admin.log" 2>&1 || {
  cat "$scratch/admin.log"
  fail "velmora-admin instalado não cria um banco"
}

# At start the installed program copies the templates into the user's data
# folder, never over the user's own files.
data=$scratch/data/velmora
mkdir -p "$data/Relatorios"
echo "meu modelo" >"$data/Relatorios/RELPADRAO.rtm"
XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=offscreen \
  timeout -s TERM 10 "$root/usr/bin/velmora" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  [ -s "$data/Modelo.docx" ] && [ -s "$data/Relatorios/RELPADRAO A4.rtm" ] && break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
cmp -s "$data/Modelo.docx" "$root/usr/share/velmora/Modelo.docx" || fail "Modelo.docx não copiado"
cmp -s "$data/Relatorios/RELPADRAO A4.rtm" "$root/usr/share/velmora/Relatorios/RELPADRAO A4.rtm" ||
  fail "modelos não copiados"
[ "$(cat "$data/Relatorios/RELPADRAO.rtm")" = "meu modelo" ] || fail "modelo do usuário substituído"
[ -d "$data/Contratos" ] || fail "sem pasta Contratos"

if [ "$failures" -ne 0 ]; then
  echo "$failures falha(s)"
  exit 1
fi
echo "pacote instalado e verificado"
