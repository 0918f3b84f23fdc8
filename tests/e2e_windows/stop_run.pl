#!/usr/bin/perl
# stop_run.pl SIGNAL DIR COMMAND ARG...: runs COMMAND in DIR with its output on a pipe of one
# page, read only until a file beside the bulletin (.BLT5*) appears in DIR; the run then waits
# on the full pipe inside its bulletin write, and is sent SIGNAL. Prints the run's exit status
# (128 + the signal when it ended by one).
use strict;
use warnings;
use POSIX ();

my ($signal, $dir, @command) = @ARGV;
pipe(my $reader, my $writer) or die "pipe: $!";
fcntl($writer, 1031, 4096) or die "F_SETPIPE_SZ: $!";  # 1031: F_SETPIPE_SZ
my $run = fork() // die "fork: $!";
if ($run == 0) {
  close $reader;
  chdir $dir or die "chdir: $!";
  open(STDIN, '<', '/dev/null');
  open(STDOUT, '>&', $writer);
  exec @command or die "exec: $!";
}
close $writer;
my $beside = sub { opendir(my $d, $dir) or return 0; return scalar grep { /^\.BLT5/ } readdir $d };
my $waited = 0;
until ($beside->()) {
  my $ready = '';
  vec($ready, fileno($reader), 1) = 1;
  if (select($ready, undef, undef, 0.01)) { sysread($reader, my $bytes, 4096) or last; }
  die "nothing was written beside\n" if ++$waited > 3000;
}
select(undef, undef, undef, 0.5);  # the run reaches the full pipe
kill $signal, $run;
waitpid($run, 0);
print POSIX::WIFSIGNALED($?) ? 128 + POSIX::WTERMSIG($?) : POSIX::WEXITSTATUS($?), "\n";
