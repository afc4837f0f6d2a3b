/* mwp1_spawn: runs a command and writes its elapsed time, peak resident size and exit status.
 *
 *   mwp1_spawn RESULT OUTPUT PROGRAM [ARGUMENT...]
 *
 * Standard output goes to OUTPUT, standard error to /dev/null; RESULT receives one line,
 * "seconds peak_kib status cpu_seconds" (cpu: user and system time of the command). A plain C program, small, so that the peak the kernel reports for
 * the command (ru_maxrss, which counts the pages the process had before exec too) is the
 * command's own and not that of a large parent: mwp1_host_bench runs every command through it. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: mwp1_spawn RESULT OUTPUT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0) _exit(127);
        dup2(out, 1);
        dup2(null, 2);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    FILE *result = fopen(argv[1], "w");
    if (result == NULL) return 1;
    const double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    fprintf(result, "%.6f %ld %d %.6f\n",
            (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) * 1e-9,
            usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128, cpu);
    return fclose(result) == 0 ? 0 : 1;
}
