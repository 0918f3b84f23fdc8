#!/usr/bin/env bash
# Checks the layer rule on the product code (src/ and tools/) of the tree at $1:
#   - src/runtime < src/platform < src/platform/posix | src/platform/windows < src/config
#     < src/users < src/ranking < src/history < src/bulletin < src/app: every include of ours names a
#     layer at or below the file's own; nothing portable includes a host folder, and a host
#     folder includes no other host's; nothing outside src/app includes app/;
#   - src includes only its layers, from the source root ("users/work_line.h"); tools/NAME
#     may include the src layers (app/ excepted) and its own headers, never another tool's;
#   - host headers (any <...> with ".h" or "/" in its name: <unistd.h>, <sys/stat.h>,
#     <windows.h>; portable code uses the C++ headers, <cstdio> not <stdio.h>) and "#if"s on a
#     host's macros appear only in host folders, which are the folders named posix or windows.
# Prints each breach as FILE:LINE: what, and exits 1 if there is any.
set -u
ROOT=$(cd "${1:?usage: layers_test.sh SOURCE_ROOT}" && pwd)
cd "$ROOT" || exit 1

# rank LAYER_PATH: the layer's place in the order, empty for something that is no layer.
rank() {
  case $1 in
    runtime) echo 0 ;;
    platform) echo 1 ;;
    platform/posix | platform/windows) echo 2 ;;
    config) echo 3 ;;
    users) echo 4 ;;
    ranking) echo 5 ;;
    history) echo 6 ;;
    bulletin) echo 7 ;;
    app) echo 8 ;;
  esac
}

# layer_of PATH_UNDER_SRC: the layer a file under src/ (or an include naming one) belongs to.
layer_of() {
  case $1 in
    platform/posix/* | platform/windows/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
    */*) echo "${1%%/*}" ;;
  esac
}

is_host_folder() { [[ /$1 == */posix/* || /$1 == */windows/* ]]; }

breaches=0
breach() {
  echo "$1: $2"
  breaches=$((breaches + 1))
}

if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'tools/*.h' 'tools/*.cpp')
else
  mapfile -t files < <(find src tools -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
fi
[ "${#files[@]}" -gt 0 ] || {
  echo "no sources found under $ROOT/src and $ROOT/tools"
  exit 1
}

host_macros='_WIN32|_WIN64|__CYGWIN__|__MINGW32__|__MINGW64__|_MSC_VER|__linux__|__unix__|__APPLE__|__FreeBSD__|_POSIX_VERSION|unix|linux'

for file in "${files[@]}"; do
  host=no
  is_host_folder "$file" && host=yes
  if [[ $file == src/* ]]; then
    own=$(layer_of "${file#src/}")
    own_rank=$(rank "$own")
    [ -n "$own_rank" ] || breach "$file" "is in no layer of src/"
  else
    tool=$(cut -d/ -f2 <<<"$file")
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    text=${hit#*:}
    where="$file:$line"
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      layer=$(layer_of "$target")
      target_rank=$(rank "$layer")
      if [[ $file == src/* ]]; then
        if [ -z "$target_rank" ]; then
          breach "$where" "includes \"$target\", which is no layer of src/ (includes name the layer from the source root)"
          continue
        fi
        [ -e "src/$target" ] || breach "$where" "includes \"$target\", which does not exist"
        if [ "$target_rank" -gt "${own_rank:-0}" ]; then
          breach "$where" "includes \"$target\": $layer is above $own"
        elif [ "$target_rank" = 2 ] && [ "$layer" != "$own" ]; then
          breach "$where" "includes \"$target\": only $layer itself includes its host folder"
        fi
      else
        if [ -n "$target_rank" ]; then
          [ -e "src/$target" ] || breach "$where" "includes \"$target\", which does not exist"
          [ "$layer" = app ] && breach "$where" "includes \"$target\": nothing outside src/app includes app/"
          [ "$target_rank" = 2 ] && breach "$where" "includes \"$target\": a host folder of the program"
        elif [[ $target == */* && ! -e tools/$tool/$target ]] || [[ $target != */* && ! -e tools/$tool/$target && ! -e $(dirname "$file")/$target ]]; then
          breach "$where" "includes \"$target\", which is neither a layer of src/ nor a header of tools/$tool"
        elif [[ /$target == */posix/* || /$target == */windows/* ]] && [ "$host" = no ]; then
          breach "$where" "includes \"$target\" from a host folder"
        fi
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [[ $header == *.* || $header == */* ]] && [ "$host" = no ]; then
        breach "$where" "includes <$header> outside a host folder"
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif) ]] && [ "$host" = no ]; then
      if grep -qEw "$host_macros" <<<"$text"; then
        breach "$where" "tests the host outside a host folder: $text"
      fi
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*(include|if|ifdef|ifndef|elif)\b' "$file")
done

if [ "$breaches" -gt 0 ]; then
  echo "FAIL: $breaches breach(es) of the layer rule (ARCHITECTURE.md, Layers)"
  exit 1
fi
echo "layers: ${#files[@]} files, every include points down"
