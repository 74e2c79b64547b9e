# What printhost's tests share, sourced after `set -eu` with $dir set:
# `pages N` makes $dir/pagesN.pdf, N pages on A5 paper (which both sample
# models offer), page k showing its number and an ink bar k units long.
pages() {
  {
    echo '%!PS'
    echo "1 1 $1 { /k exch def /Helvetica findfont 90 scalefont setfont"
    echo '  60 220 moveto k 3 string cvs show 20 20 k 60 mul 100 rectfill showpage } for'
  } >"$dir/pages$1.ps"
  gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a5 -dFIXEDMEDIA -sDEVICE=pdfwrite \
    -o "$dir/pages$1.pdf" "$dir/pages$1.ps"
}
