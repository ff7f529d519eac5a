#!/usr/bin/env bash
# Checks that every C++ line changed since .clang-format came in is laid out as it says:
# committed, staged and unstaged changes alike (the working tree against that commit), and new
# files not yet added to git as a whole. Lines older than .clang-format are not judged.
#   check-format.sh [SOURCE_DIR]          report; exit 1 when a changed line is not formatted
#   check-format.sh --fix [SOURCE_DIR]    format those lines in place (`make format`)
# Exits 77 (a skip for CTest) when it cannot judge: no git, no clang-format, not a git checkout,
# or a history that does not reach the commit that added .clang-format (a shallow clone).
set -uo pipefail

fix=0
if [[ "${1:-}" == "--fix" ]]; then
    fix=1
    shift
fi
src=${1:-$(cd "$(dirname "$0")/.." && pwd)}

skip() {
    echo "check-format: skipped: $*"
    exit 77
}

command -v git >/dev/null || skip "git is not installed"
command -v clang-format >/dev/null || skip "clang-format is not installed (Debian package clang-format)"
command -v clang-format-diff >/dev/null || skip "clang-format-diff is not installed (Debian package clang-format)"
cd "$src" || skip "no folder $src"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "$src is not a git checkout"
[[ -f .clang-format ]] || skip "$src has no .clang-format"

# The commit that added .clang-format; in a shallow clone git log may not reach it.
baseline=$(git log --diff-filter=A --format=%H -- .clang-format 2>/dev/null | tail -n 1)
if [[ -z "$baseline" ]]; then
    if git ls-files --error-unmatch .clang-format >/dev/null 2>&1 && [[ "$(git rev-parse --is-shallow-repository)" != true ]]; then
        # Tracked but never committed before: everything is new, so nothing older is exempt.
        baseline=HEAD
    elif git ls-files --error-unmatch .clang-format >/dev/null 2>&1; then
        skip "the history is shallow and does not reach the commit that added .clang-format"
    else
        skip ".clang-format is not committed yet"
    fi
fi

# A shallow clone starts with a commit that seems to add every file: the check then covers only
# the lines changed since that commit.
if [[ "$(git rev-parse --is-shallow-repository)" == true ]] \
    && grep -qx "$baseline" "$(git rev-parse --git-path shallow)" 2>/dev/null; then
    echo "check-format: the clone is shallow: checking only the lines changed since its oldest commit"
fi

# The lines changed in the working tree against the baseline, with renames followed: a file that
# moved is judged by the lines that changed in it, not as a new file.
changed_lines() {
    git diff -M -U0 --no-color --no-ext-diff "$baseline" -- '*.cpp' '*.h'
}
mapfile -t untracked < <(git ls-files --others --exclude-standard -- '*.cpp' '*.h')

if ((fix)); then
    changed_lines | clang-format-diff -p1 -sort-includes -i || exit 1
    if ((${#untracked[@]})); then
        clang-format -i "${untracked[@]}" || exit 1
        printf 'formatted new file %s\n' "${untracked[@]}"
    fi
    exit 0
fi

failed=0
diff=$(changed_lines | clang-format-diff -p1 -sort-includes 2>&1) || {
    echo "check-format: clang-format-diff failed:"
    echo "$diff"
    exit 1
}
if [[ -n "$diff" ]]; then
    echo "check-format: lines changed since $(git rev-parse --short "$baseline") are not formatted:"
    echo "$diff"
    failed=1
fi
for file in "${untracked[@]}"; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "check-format: the new file $file is not formatted:"
        clang-format "$file" | diff -u "$file" - | sed '1,2d'
        failed=1
    fi
done
if ((failed)); then
    echo "check-format: run \`make format\` (or tools/check-format.sh --fix) to format them"
    exit 1
fi
echo "check-format: the lines changed since $(git rev-parse --short "$baseline") are formatted"
