<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>CommandLine</name>
    <message>
        <source>Open the measuring window beside the main window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print this help and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print the version and the licence and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record the source NAME (as --list-sources names it) instead of the sound server&apos;s default, in the window or with --peaks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print the sound server&apos;s sources, one a line: the name, a tab and the description; the default is marked &quot;(default)&quot;. No window opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record without a window and print one line per block of 512 samples: seconds since the first block, the strongest peak&apos;s frequency in Hz (between bins, Hann window) and its level in dBFS, separated by commas; both empty for a silent block and until --size samples are in. Ends after --seconds, or on SIGINT or SIGTERM.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --peaks: the sampling rate, one of 2000, 4000, 8000, 11025, 22050 or 44100 (default 22050).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HZ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --peaks: end after S seconds of sound.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --peaks: the transform size, a power of two from 512 to 8192 (default 512); above 512 each line transforms the latest N samples.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quavera: an audio spectrum analyser for the recording input.
Without options it opens its window and records the sound server&apos;s default input.
The window also takes Qt&apos;s options, such as -platform NAME, -display DISPLAY and -style STYLE.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--list-sources and --peaks do not go together</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--source does not go with --list-sources</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 goes with --peaks only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 opens the window, which --list-sources and --peaks do not</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--source needs the name of a source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--rate takes 2000, 4000, 8000, 11025, 22050 or 44100, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--seconds takes a number of seconds above 0, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--size takes a power of two from 512 to 8192, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &apos;quavera --help&apos; for more information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --peaks: record the source itself in 32-bit float at its own rate (8000 to 192000 Hz), not at --rate in 8 bits; blocks of 512 frames, levels down to the float floor, --size up to 65536.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--rate does not go with --native, which records at the source&apos;s own rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--size takes a power of two from 512 to 65536 with --native, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--channel takes a channel from 1 to 8, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has %2 channel: there is no channel %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has %2 channels: there is no channel %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write the peaks: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only %1 s of sound came in %2 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the sound server did not list its sources in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no sound server answers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no source is named &apos;%1&apos;; quavera --list-sources lists them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write the list: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --peaks --native or --measure: the channel to read, from 1 (default 1) to the source&apos;s count (at most 8).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--measure does not go with --list-sources or --peaks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 goes with --peaks or --measure only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--channel goes with --peaks --native or --measure only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 opens the window, which --measure does not</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --measure: measure the tone nearest HZ instead of the strongest.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --measure: the band of THD+N, SNR and the harmonics, in Hz (default 20-20000; cut at half the source&apos;s rate).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --measure: A weighs the noise and distortion of THD+N, SINAD, SNR and ENOB by the IEC 61672 A curve; Z (the default) does not.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --measure: print one JSON object (json, the default) or one CSV line (csv) with the columns fundamental_hz, fundamental_dbfs, thd_percent, thd_db, thdn_percent, thdn_db, sinad_db, snr_db, sfdr_db, enob_bits, h2_dbc .. h10_dbc, limits, broken.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --measure: a bound on a figure, given once for each: a maximum for thd-percent, thd-db, thdn-percent and thdn-db, a minimum for sinad-db, snr-db, sfdr-db and enob-bits (thdn-db=-80, snr-db=90). A figure outside it, or no tone at all, ends with status 3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 goes with --measure only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--fundamental takes a frequency in Hz above 0, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--band takes LO-HI in Hz, LO below HI, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--weighting takes A or Z, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--format takes json or csv, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record without a window for --seconds of sound (default 1) from the source&apos;s own 32-bit float stream (--source, else the default), at its own rate, and print the distortion and noise figures of its strongest tone once: THD and THD+N in % and dB, SINAD, SNR and SFDR in dB, ENOB, the fundamental and the harmonics 2 to 10, each figure with what limits it (input-floor, clipping, band-past-nyquist, few-periods, lost-audio). Exits with status 3 when a figure is outside a --limit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--limit takes a number after NAME=, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--limit takes NAME=VALUE with NAME one of thd-percent, thd-db, thdn-percent, thdn-db, sinad-db, snr-db, sfdr-db, enob-bits, not %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MeterStatus</name>
    <message>
        <source>Default input: %2 Hz, %3 channel, 32-bit float</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default input: %2 Hz, %3 channels, 32-bit float</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 Hz, %3 channel, 32-bit float</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 Hz, %3 channels, 32-bit float</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default input at %2 Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 at %2 Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No audio server: retrying</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 went away: recording the server&apos;s fallback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No audio for %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lost %1 ms of audio since Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipping: %1 sample</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipping: %1 samples</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved to the default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved to another input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved to the default, %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is larger than %1 MB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1 is neither a comment nor the header naming the columns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The header names more than %1 columns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The header names no reference or average column.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file holds more than %1 bins.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1 does not hold one number for each column.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1 holds a level outside %2 to %3 dBFS.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file has no header naming the columns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file holds fewer than two bins.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The frequencies are not the bins of one transform.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MeterTexts</name>
    <message>
        <source>%1 Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>silence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 dBFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 cents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No spectrum yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>logarithmic frequency axis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>linear frequency axis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>last block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exponential average over %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>power average of %1 blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and peak hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectrum from 0 to %1 Hz, %2, %3 dB range, %4.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strongest peak at %1, %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No peak.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 at %2, %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Difference of the %4 from the reference, from 0 to %1 Hz, %2, %3 dB across 0 dB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A reference is drawn beside it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectrum from %1 to %2, %3, %4 dB range below %5, %6.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shown from %1 to %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MeterWindow</name>
    <message>
        <source>Quavera Meter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hann</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hamming</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blackman-Harris</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flat-top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frequency a&amp;xis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logarithmic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Averaging</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exponential</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Power</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time constant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blocks averaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Peak hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R&amp;eset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset peak hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free&amp;ze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectrum in dBFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peak:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peak frequency</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peak level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peak note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export &amp;PNG...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Export CSV...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BH 7-term</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blackman-Harris of 7 terms: side lobes 178 dB down</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::DistortionPanel</name>
    <message>
        <source>Z (none)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The weighting of THD+N, SINAD, SNR and ENOB&apos;s noise and distortion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dBFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dBc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weighting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fundamental</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>THD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>THD+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SINAD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SNR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SFDR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENOB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blackman-Harris 7-term</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>instrument floor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>band cut at</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8-bit input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>few periods</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A-weighted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lost audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clipping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bits</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::InputMenu</name>
    <message>
        <source>Input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (gone)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::MeterInputControls</name>
    <message>
        <source>&amp;Input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>32-bit float</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8-bit, as the main window records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>32-bit float: the source itself, at its own rate, every channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;ource</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As the main window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cha&amp;nnels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R&amp;un</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mean</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::MeterPlot</name>
    <message>
        <source>Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dBFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>average</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>last block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>peak hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, average</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>peak hold: paler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>live − reference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reference: 0 dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reference</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::MeterWindow</name>
    <message>
        <source>Recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lost audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Quavera Meter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distortion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;pectrum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectro&amp;gram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectrum &amp;and Spectrogram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Spectrogram CS&amp;V...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Spectrogram P&amp;NG...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mono, 8-bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (the first of %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With every channel or their mean shown, the first is measured; choose one channel under Channels to measure it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shown as the difference from the reference, in dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The dashed line is the reference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shown: %1 to %2, top at %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::PlotMarkers</name>
    <message>
        <source>M%1: %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; from M%1: %2, %3 dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; from M%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Markers:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click the spectrum or press M to set a marker (up to four); drag it, or pick it with 1 to 4 and move it with Left and Right (Shift: ten pixels, Ctrl: to the next peak); Delete or a right click removes it, Shift+Delete all.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peak list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pea&amp;ks listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strongest peaks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peaks standing %1 dB or more above the median of the %2 bins around them, read between bins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peak &amp;list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marker %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::PlotMenu</name>
    <message>
        <source>Measuring Window</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::PlotZoom</name>
    <message>
        <source>Span and Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;From (Hz):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;To (Hz):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top &amp;level (dBFS):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Span and Top...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Reset Zoom</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::ReferenceMenu</name>
    <message>
        <source>CSV (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reference &amp;Trace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Keep Shown Trace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save Reference...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L&amp;oad Reference...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;Difference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Reference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load Reference</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not loaded as a reference: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::SpectrogramPicture</name>
    <message>
        <source>Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dBFS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quavera::SpectrogramView</name>
    <message>
        <source>Viridis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Colours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> dBFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fro&amp;m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;dB span</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Live</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the newest frames</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectrogram cursor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectrogram in dBFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectrogram history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 s, %2, %3</source>
        <extracomment>The time, frequency and level under the mouse: &quot;12.35 s, 999.92 Hz, −5.9 dBFS&quot;.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
