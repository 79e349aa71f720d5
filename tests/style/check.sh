# Style: every source formatted to .clang-format, and no clang-tidy finding
# under .clang-tidy.
#   check.sh format SOURCE_DIR
#   check.sh tidy SOURCE_DIR BUILD_DIR   (BUILD_DIR has compile_commands.json)
set -euo pipefail
source_dir=$2
cd "$source_dir"
mapfile -t sources < <(find app analysis report display picture_files support threads \
  tests bench fuzz examples \
  -name '*.cpp' -o -name '*.h' | sort)
case $1 in
  format)
    clang-format --dry-run --Werror "${sources[@]}"
    echo "${#sources[@]} files formatted"
    ;;
  tidy)
    # Headers are checked through the sources that include them.
    printf '%s\n' "${sources[@]}" | grep '\.cpp$' |
      xargs -P "$(nproc)" -n 1 clang-tidy -p "$3" --quiet
    echo "no findings"
    ;;
esac
