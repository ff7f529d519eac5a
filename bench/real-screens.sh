#!/usr/bin/env bash
# Screenshots of real programs for the recognition benchmark, made on a private X server: each
# becomes OUT/<group>--<name>.png beside OUT/<group>--<name>.txt, the lines that were put on the
# screen (what the program was given to show, and the labels of its own window). Programs that
# are not installed are left out with a warning.
#
#   SORVEL_QT_WINDOW=build/bench/sorvel_qt_window bench/real-screens.sh OUT
set -euo pipefail
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-screens.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the real home is touched: every program gets a home of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

have() { command -v "$1" >/dev/null 2>&1; }

display=""
for n in $(seq 140 199); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=:$n; break; fi
done
[[ -n $display ]] || { echo "real-screens: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if have openbox; then openbox >/dev/null 2>&1 & pids+=($!); fi

# The window of a program once it shows, by its title; then its contents are drawn when the
# given file exists (written by the program's command after its output).
window_of() { timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | tail -1 || true; }
wait_for_file() { for _ in $(seq 300); do [[ -e $1 ]] && return 0; sleep 0.1; done; return 1; }
# The window's part of the screen (with its frame, as a screenshot of a window shows it). X draws
# asynchronously: the screen is taken until two shots agree.
shot() {
    local target=$1 file=$2 previous="" geometry
    geometry=$(xwininfo -id "$target" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print w"x"h"+"x"+"y}')
    [[ $geometry =~ ^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$ ]] || { echo "real-screens: no window for $file" >&2; return 0; }
    for _ in $(seq 40); do
        timeout 10 import -window root -crop "$geometry" +repage "$work/shot.png" 2>/dev/null || true
        local now; now=$(md5sum <"$work/shot.png" | cut -d' ' -f1)
        [[ $now == "$previous" ]] && break
        previous=$now
        sleep 0.25
    done
    cp "$work/shot.png" "$file"
}

# A folder with Korean names and a git history in it, for the terminals.
files="$work/문서"
mkdir -p "$files"
for name in 보고서.txt 회의록_2024.md 예산안.xlsx 사진 README.md build.sh 주간_계획.odt; do
    if [[ $name == 사진 ]]; then mkdir -p "$files/$name"; else head -c $((RANDOM % 5000 + 100)) /dev/zero >"$files/$name"; fi
done
touch -d '2024-03-14 09:30' "$files"/* 2>/dev/null || true
git -C "$files" init -q
git -C "$files" -c user.name="김민준" -c user.email=minjun@example.com add -A
for message in "보고서 초안 추가" "Fix the typo in README" "회의록 정리" "Add the build script" "예산안 수정 반영"; do
    git -C "$files" -c user.name="김민준" -c user.email=minjun@example.com commit -q --allow-empty -m "$message" --date '2024-03-14T10:00:00'
done

terminal() { # program group name command...
    local program=$1 group=$2 name=$3; shift 3
    have "$program" || { echo "real-screens: $program is missing" >&2; return 0; }
    local done="$work/$name.done" text="$out/$group--$name.txt"
    rm -f "$done"
    (cd "$files" && "$@" >"$text" 2>&1) || true
    local script="$work/$name.sh"
    printf 'cd %q\n%s\ntouch %q\nexec sleep 600\n' "$files" "$*" "$done" >"$script"
    case $program in
        xterm) xterm -fa "DejaVu Sans Mono" -fs 11 -geometry 100x30+0+0 -title "$name" -e bash "$script" & ;;
        xfce4-terminal) xfce4-terminal --disable-server --geometry 100x30+0+0 --title "$name" -x bash "$script" & ;;
    esac
    local pid=$!
    pids+=($pid)
    local win; win=$(window_of "^$name\$")
    wait_for_file "$done"
    shot "$win" "$out/$group--$name.png"
    kill "$pid" 2>/dev/null || true
}

terminal xterm terminal xterm-ls ls -l
terminal xterm terminal xterm-git-log git log --format=%h%x20%an%x20%s
terminal xfce4-terminal terminal xfce-ls ls -l
terminal xfce4-terminal terminal xfce-git-log git log --format=%h%x20%an%x20%s
# xfce4-terminal's menu bar is on the screen too.
for name in xfce-ls xfce-git-log; do
    [[ -f $out/terminal--$name.txt ]] && echo "File Edit View Terminal Tabs Help" >>"$out/terminal--$name.txt"
done

# A GTK editor with a Korean and English note, in the light and the dark theme.
if have mousepad; then
    note="$work/회의_메모.txt"
    cat >"$note" <<'NOTE'
주간 회의 메모
다음 주 월요일까지 보고서를 보내 주세요
The release is planned for Friday
서버 점검은 오후 세 시에 시작합니다
Please review the budget draft
배포 전에 테스트를 모두 통과해야 합니다
NOTE
    for theme in light dark; do
        [[ $theme == dark ]] && export GTK_THEME=Adwaita:dark || export GTK_THEME=Adwaita
        cp "$note" "$work/$theme.txt"
        mousepad --disable-server "$work/$theme.txt" >/dev/null 2>&1 &
        pid=$!
        pids+=($pid)
        win=$(window_of "$theme.txt")
        [[ -n $win ]] || { echo "real-screens: mousepad showed no window" >&2; continue; }
        shot "$win" "$out/editor-$theme--mousepad.png"
        { cat "$note"; printf '%s\n' "File Edit Search View Document Help"
            [[ $(id -u) == 0 ]] && echo "Warning: you are using the root account. You may harm your system."; } >"$out/editor-$theme--mousepad.txt"
        kill "$pid" 2>/dev/null || true
    done
    unset GTK_THEME
fi

# Browser pages: a menu bar, a table and small text, rendered by Chromium itself.
if have chromium; then
    page() { # name width height html-body truth-lines...
        local name=$1 w=$2 h=$3 body=$4; shift 4
        printf '<!doctype html><meta charset="utf-8"><style>body{font-family:"Noto Sans CJK KR",sans-serif;margin:24px}nav a{margin-right:18px;color:#1a4;text-decoration:none}table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:4px 10px}.small{font-size:11px;color:#555}</style>%s' "$body" >"$work/$name.html"
        chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/chromium" \
            --window-size="$w,$h" --screenshot="$out/browser--$name.png" "file://$work/$name.html" >/dev/null 2>&1 || true
        printf '%s\n' "$@" >"$out/browser--$name.txt"
    }
    page menu 1280 400 '<nav><a>홈</a><a>제품</a><a>고객 지원</a><a>Pricing</a><a>Blog</a></nav><h1>새 소식</h1><p>이번 달 업데이트를 확인하세요</p><p>Download the latest version today</p>' \
        "홈 제품 고객 지원 Pricing Blog" "새 소식" "이번 달 업데이트를 확인하세요" "Download the latest version today"
    page table 1000 500 '<h2>주문 내역</h2><table><tr><th>번호</th><th>상품</th><th>금액</th></tr><tr><td>1024</td><td>무선 키보드</td><td>45,000원</td></tr><tr><td>1025</td><td>USB cable</td><td>8,900원</td></tr><tr><td>1026</td><td>모니터 받침대</td><td>32,000원</td></tr></table>' \
        "주문 내역" "번호 상품 금액" "1024 무선 키보드 45,000원" "1025 USB cable 8,900원" "1026 모니터 받침대 32,000원"
    page small 900 300 '<p class="small">이 사이트는 쿠키를 사용합니다. 자세한 내용은 개인정보 처리방침을 확인하세요.</p><p class="small">Copyright 2024 Example Corp. All rights reserved.</p><p class="small">Terms of service and privacy policy</p>' \
        "이 사이트는 쿠키를 사용합니다. 자세한 내용은 개인정보 처리방침을 확인하세요." "Copyright 2024 Example Corp. All rights reserved." "Terms of service and privacy policy"
    page results 1100 420 '<div><div style="font-size:20px;color:#1a0dab">부산 날씨 예보</div><div class="small" style="color:#006621">www.weather.example/busan</div><div style="font-size:14px">내일은 맑고 바람이 약하겠습니다</div></div><br><div><div style="font-size:20px;color:#1a0dab">Busan travel guide</div><div class="small" style="color:#006621">travel.example/busan</div><div style="font-size:14px">Beaches, markets and the best local food</div></div>' \
        "부산 날씨 예보" "www.weather.example/busan" "내일은 맑고 바람이 약하겠습니다" "Busan travel guide" "travel.example/busan" "Beaches, markets and the best local food"
fi

# A report page from LibreOffice Writer, exported as PNG.
if have soffice; then
    cat >"$work/report.html" <<'HTML'
<!doctype html><meta charset="utf-8"><body style="font-family:'Noto Sans CJK KR'">
<h1>분기 보고서</h1>
<p>이번 분기 매출은 지난 분기보다 늘었습니다.</p>
<p>Sales grew in every region this quarter.</p>
<h2>다음 계획</h2>
<p>새 사무실은 봄에 문을 엽니다.</p>
<p>Hiring continues as planned.</p>
</body>
HTML
    # Writer's own PNG export is missing from the packages without a user interface: the page
    # goes through PDF, rasterised at the screen's 96 dpi.
    (cd "$work" && soffice --headless --norestore -env:UserInstallation="file://$work/lo" --infilter="HTML (StarWriter)" \
        --convert-to pdf report.html >/dev/null 2>&1) || true
    if [[ -f $work/report.pdf ]] && have pdftoppm; then
        pdftoppm -r 96 -png -singlefile "$work/report.pdf" "$out/office--report"
        printf '%s\n' "분기 보고서" "이번 분기 매출은 지난 분기보다 늘었습니다." "Sales grew in every region this quarter." "다음 계획" "새 사무실은 봄에 문을 엽니다." "Hiring continues as planned." >"$out/office--report.txt"
    else
        echo "real-screens: the LibreOffice page could not be made (soffice, pdftoppm)" >&2
    fi
fi

# A Qt window of widgets, drawn by Qt on the X server.
qt_window=${SORVEL_QT_WINDOW:-}
if [[ -x $qt_window ]]; then
    "$qt_window" "$out/qt--window.txt" >/dev/null 2>&1 &
    pid=$!
    pids+=($pid)
    win=$(window_of "^계정 설정$")
    [[ -n $win ]] && shot "$win" "$out/qt--window.png"
    kill "$pid" 2>/dev/null || true
fi

