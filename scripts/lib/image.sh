# Measures of PNG pictures (ImageMagick), each printing one number. A picture that
# cannot be read, or a tool that fails or answers with anything but a number,
# prints nothing, says which picture and what the tool said on standard error, and
# fails: a screenshot that was never taken measures as no number at all, which no
# comparison accepts. Sourced by the end-to-end tests and scripts/run.

# image_measure <measure> <the pictures, for the message> <command...>: runs an
# ImageMagick command that prints one number. The compare tool's status 1 (the
# pictures differ) is an answer, not a failure.
image_measure() {
  local name=$1 pictures=$2 out status=0
  shift 2
  out=$("$@" 2>&1) || status=$?
  if [ "$status" -gt 1 ] || { [ "$status" -eq 1 ] && [ "$1" != compare ]; } ||
    ! [[ $out =~ ^-?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$ ]]; then
    echo "$name: $1 failed on $pictures (status $status): ${out:-no answer}" >&2
    return 1
  fi
  echo "$out"
}

# The fraction (0..1) of pixels of PNG $1 darker than 10 % grey.
image_dark_fraction() {
  image_measure image_dark_fraction "$1" convert "$1" -colorspace Gray -threshold 10% -negate -format '%[fx:mean]' info:
}

# The mean brightness (0..1) of PNG $1.
image_mean() {
  image_measure image_mean "$1" convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}

# The number of pixels in which PNGs $1 and $2 differ. Pictures of different sizes
# are refused (compare would measure only where they overlap).
image_difference() {
  local sizes
  sizes=$(identify -format '%wx%h\n' "$1" "$2" 2>&1) || {
    echo "image_difference: identify failed on $1 and $2: $sizes" >&2
    return 1
  }
  if [ "$(sort -u <<<"$sizes" | wc -l)" -ne 1 ]; then
    echo "image_difference: $1 and $2 differ in size ($(tr '\n' ' ' <<<"$sizes"))" >&2
    return 1
  fi
  image_measure image_difference "$1 and $2" compare -metric AE "$1" "$2" null:
}

# How much redder than blue PNG $1 is: its mean red minus its mean blue (-1..1).
# Grey and white parts weigh nothing either way.
image_red_over_blue() {
  image_measure image_red_over_blue "$1" convert "$1" -format '%[fx:mean.r - mean.b]' info:
}
