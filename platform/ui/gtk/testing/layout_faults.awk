# The faults a person sees in a layout report of the display backend (one
# block of "window" and "control" lines, as SIGUSR1 with KRT_UI_LAYOUT
# writes it): one line per fault, nothing when the windows look right.
#
#   window TITLE  X Y  W H  ROLE
#   control TITLE ID KIND ENABLED  MX MY MW MH  AX AY AW AH  NEEDW NEEDH  LINES CURRENT  TEXT
#
# (a list view's line goes on with TOP LINEHEIGHT: the line the model keeps
# at its top and the height of a line in pixels; a status bar's TEXT is its
# panes' texts as they show, joined by "|").
#
# The backend lists the modal windows first (ROLE "modal", the innermost
# last), then the program windows (ROLE "program": main windows, modeless
# dialogs); a window without a ROLE counts as modal. CURRENT of a check box
# or radio button is 1 when it shows checked, else 0.
#
# M* is the control's place as the dialog's template gives it, A* the place
# the toolkit gave its widget, NEED* what its text asks for as the toolkit
# lays it out (a label: one line wide, and high when wrapped at its width;
# a button, check box or list box: its natural size; an entry: its text).
# Checked, for the controls a person can see:
#  - a check box, radio button or push button has a text (a check box or
#    radio button may instead have a label that says something right
#    beside it on its right, on the same line);
#  - an entry or list has a label (the nearest label on its left on the
#    same line, or just above it, else one that says something right
#    beside it), unless it sits in a toolbar, and that label says what it
#    is: more than a mnemonic and a colon; the caller may name, with
#    -v unlabelled="KIND:ID ...", the controls its dialog templates give
#    no label, each by its kind and id;
#  - an enabled list has lines;
#  - a window has a control a person can set (an enabled entry, list, check
#    box, radio button, spin, slider or scroll bar), unless it is a window
#    to read: one with words to read (a label's or an entry's, or those a
#    picture carries as its text, drawn on it) and no Cancel button, or a
#    window whose fields are all disabled under a modal window it opened (one
#    listed after it; every modal window is over the program windows);
#  - no two controls overlap (pictures may lie over each other);
#  - no text is wider than its control, and no widget wider than its place.
# Exit code: 0 when the windows look right, 1 with faults, 2 when the report
# shows no window or no control laid out (there was nothing to judge).
BEGIN { FS = "\t"; n = 0; windows = 0 }
$1 == "window" {
  windows++
  wtitle[windows] = $2
  modal[windows] = $5 != "program"
  next
}
$1 == "control" && $4 != "tab" {
  listed[windows]++
  # A widget the toolkit has not laid out yet (at most 1x1) is not seen.
  split($7, a, " ")
  if (a[3] <= 1 || a[4] <= 1) next
  n++
  win[n] = windows
  title[n] = $2; id[n] = $3; kind[n] = $4; enabled[n] = $5; text[n] = $10
  split($6, m, " "); mx[n] = m[1]; my[n] = m[2]; mw[n] = m[3]; mh[n] = m[4]
  split($7, a, " "); ax[n] = a[1]; ay[n] = a[2]; aw[n] = a[3]; ah[n] = a[4]
  split($8, d, " "); needw[n] = d[1]; needh[n] = d[2]
  split($9, l, " "); lines[n] = l[1]
}
function fault(i, what) {
  printf "%s: control %s (%s \"%s\"): %s\n", title[i], id[i], kind[i], text[i], what
  faults++
}
# The words of a label without its mnemonic "(&X)" or "(X)" and its colon.
function words(s) {
  gsub(/\(&?.\)/, "", s)
  gsub(/[: \t]/, "", s)
  gsub(/：/, "", s)
  return s
}
# Whether a label that says something starts right of control i, on its
# line, at most `reach` pixels from it.
function labelled_right(i, reach,    j, centre, g) {
  for (j = 1; j <= n; j++) {
    if (kind[j] != "label" || title[j] != title[i] || words(text[j]) == "") continue
    centre = my[j] + mh[j] / 2
    g = mx[j] - (mx[i] + mw[i])
    if (g >= -1 && g <= reach && centre >= my[i] && centre <= my[i] + mh[i]) return 1
  }
  return 0
}
function is_input(k) { return k == "entry" || k == "combo" || k == "list" || k == "drawnlist" }
# Whether control i is one the caller names as given no label.
function given_no_label(i,    names, m, k) {
  m = split(unlabelled, names, " ")
  for (k = 1; k <= m; k++) if (names[k] == kind[i] ":" id[i]) return 1
  return 0
}
function inert(k) { return k == "page" || k == "tabs" || k == "group" || k == "toolbar" || k == "status" }
function settable_kind(k) {
  return is_input(k) || k == "check" || k == "radio" || k == "spin" || k == "slider" || k == "scrollbar"
}
function settable(i) { return enabled[i] == 1 && settable_kind(kind[i]) }
# Whether control i lies in a toolbar of its window (a toolbar's control is
# named by its place among the buttons, not by a label).
function in_toolbar(i,    j) {
  for (j = 1; j <= n; j++) {
    if (kind[j] != "toolbar" || win[j] != win[i]) continue
    if (ax[i] >= ax[j] && ay[i] >= ay[j] && ax[i] + aw[i] <= ax[j] + aw[j] &&
        ay[i] + ah[i] <= ay[j] + ah[j]) return 1
  }
  return 0
}
END {
  if (windows == 0 || n == 0) {
    print "nothing to judge: the report shows " windows " windows and " n " controls"
    exit 2
  }
  # Windows with nothing a person can set.
  for (i = 1; i <= n; i++) {
    w = win[i]
    seen[w]++
    if (settable(i)) can_set[w] = 1
    if (settable_kind(kind[i])) inputs[w] = 1
    if (settable(i) || (kind[i] == "button" && enabled[i] == 1)) live[w] = 1
    if (kind[i] == "button" && id[i] == 2) cancel[w] = 1
    if ((kind[i] == "label" || kind[i] == "entry" || kind[i] == "picture") && words(text[i]) != "")
      to_read[w] = 1
  }
  for (w = 1; w <= windows; w++) {
    # A window whose controls are all still unplaced is not seen yet; one
    # whose fields are all disabled while a modal window over it can be
    # used waits under that window (a dialog it opened). A modal window is
    # over the modal windows listed before it and over every program
    # window, wherever that stands in the report; a program window is over
    # no other.
    if (!seen[w] && listed[w] > 0) continue
    under = 0
    for (v = 1; v <= windows; v++)
      if (v != w && live[v] && modal[v] && (v > w || !modal[w])) under = 1
    if (inputs[w] && !can_set[w] && under) continue
    if (!can_set[w] && (cancel[w] || !to_read[w])) {
      printf "%s: a window with no control a person can set\n", wtitle[w]
      faults++
    }
  }
  for (i = 1; i <= n; i++) {
    k = kind[i]
    if ((k == "check" || k == "radio" || k == "button") && words(text[i]) == "" &&
        (k == "button" || !labelled_right(i, 8)))
      fault(i, "no text")
    if ((k == "combo" || k == "list" || k == "drawnlist") && enabled[i] == 1 && lines[i] == 0)
      fault(i, "an enabled list without lines")
    if (k == "label" && needw[i] > mw[i] + 1 && needh[i] > mh[i] + 1)
      fault(i, sprintf("text of %dx%d pixels in a label of %dx%d", needw[i], needh[i], mw[i], mh[i]))
    if ((k == "check" || k == "radio" || k == "button" || k == "combo" || k == "entry") &&
        needw[i] > mw[i] + 1)
      fault(i, sprintf("text needs %d pixels, the control is %d wide", needw[i], mw[i]))
    if (!inert(k) && aw[i] > mw[i] + 1)
      fault(i, sprintf("shown %d pixels wide in a place of %d", aw[i], mw[i]))
    if (is_input(k)) {
      # The nearest label on the left on the same line, else just above.
      best = 0; gap = 1e9
      for (j = 1; j <= n; j++) {
        if (kind[j] != "label" || title[j] != title[i]) continue
        centre = my[j] + mh[j] / 2
        if (mx[j] + mw[j] <= mx[i] + 2 && centre >= my[i] && centre <= my[i] + (k == "combo" ? 30 : mh[i])) {
          g = mx[i] - (mx[j] + mw[j])
        } else if (my[j] + mh[j] <= my[i] + 2 && my[i] - (my[j] + mh[j]) < mh[j] &&
                   mx[j] <= mx[i] + 2 && mx[j] + mw[j] > mx[i]) {
          g = my[i] - (my[j] + mh[j])
        } else {
          continue
        }
        if (g < gap) { gap = g; best = j }
      }
      if (best == 0 && !in_toolbar(i) && !labelled_right(i, 16) && !given_no_label(i))
        fault(i, "no label says what it is")
      if (best > 0 && words(text[best]) == "")
        fault(i, "its label \"" text[best] "\" (control " id[best] ") does not say what it is")
    }
    if (inert(k) || aw[i] <= 0 || ah[i] <= 0) continue
    for (j = i + 1; j <= n; j++) {
      if (title[j] != title[i] || inert(kind[j]) || aw[j] <= 0 || ah[j] <= 0) continue
      if (k == "picture" && kind[j] == "picture") continue
      if (ax[i] < ax[j] + aw[j] && ax[j] < ax[i] + aw[i] && ay[i] < ay[j] + ah[j] && ay[j] < ay[i] + ah[i])
        fault(i, sprintf("overlaps control %s (%s \"%s\") at %d,%d %dx%d and %d,%d %dx%d", id[j], kind[j], text[j],
                         ax[i], ay[i], aw[i], ah[i], ax[j], ay[j], aw[j], ah[j]))
    }
  }
  exit (faults > 0)
}
