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
        <source>512</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1024</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2048</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4096</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8192</source>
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
        <source>48 dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>72 dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>96 dB</source>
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
        <source>Export &amp;CSV...</source>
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
</context>
</TS>
