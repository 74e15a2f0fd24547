; SPDX-License-Identifier: GPL-2.0-or-later
; A tiny DOS serial driver for the link tests, built with nasm as an MZ .EXE.
;
; It reads its command tail the way the game's driver does: -comN picks the port
; (1 to 4, polled at 3F8h, 2F8h, 3E8h, 2E8h), -answer answers a modem call (waits
; for RING, sends ATA, waits for CONNECT), -dial NUMBER dials (ATDT and the number,
; waits for CONNECT), and neither means a cable with no modem talk. Once linked it
; sends its own command tail, ended by a CR, and reads the other side's up to its
; CR. It writes what it received to RECEIVED.TXT in the current directory and then
; ends. Every wait is bounded by the BIOS clock, so a broken link ends it too; the
; file then holds "TIMEOUT " and the step that ran out of time.
;
;   nasm -f bin -o SERSETUP.EXE serialdriver.asm

bits 16
cpu 8086

TICKS_PER_SECOND equ 18          ; the BIOS clock ticks 18.2 times a second
LINK_WAIT        equ 30 * TICKS_PER_SECOND

; ---- MZ header: two paragraphs, no relocations, one segment for all -----------
section header start=0
        db 'MZ'
        dw FILE_SIZE % 512                 ; bytes in the last page
        dw (FILE_SIZE + 511) / 512         ; pages of 512 bytes
        dw 0                               ; relocations
        dw 2                               ; header size in paragraphs
        dw 0x10                            ; extra paragraphs needed
        dw 0x10                            ; extra paragraphs wanted
        dw 0                               ; SS, relative to the image
        dw stack_top                       ; SP
        dw 0                               ; checksum
        dw start                           ; IP
        dw 0                               ; CS, relative to the image
        dw 0x1c                            ; relocation table offset
        dw 0                               ; overlay
        times 32 - ($ - $$) db 0

section image follows=header vstart=0

start:
        mov ax, cs
        mov ds, ax
        ; The command tail: its length at PSP:80h, the characters from PSP:81h.
        xor cx, cx
        mov cl, [es:0x80]
        mov [tail_length], cx
        mov si, 0x81
        mov di, tail
.copy:  jcxz .copied
        mov al, [es:si]
        mov [di], al
        inc si
        inc di
        dec cx
        jmp .copy
.copied:
        push ds
        pop es

        ; -comN names the port.
        mov si, com_switch
        call find_in_tail
        jc .no_port
        mov al, [di]
        sub al, '1'
        cmp al, 3
        ja .no_port
        xor ah, ah
        shl ax, 1
        mov bx, ax
        mov ax, [port_bases + bx]
        mov [port], ax
        call init_uart
        jmp .modem

.no_port:
        mov si, no_port_text
        jmp fail

.modem:
        mov si, answer_switch
        call find_in_tail
        jc .not_answer
        mov si, ring_text
        mov dx, step_ring
        call wait_for
        mov si, ata_text
        call send_text
        mov si, connect_text
        mov dx, step_connect
        call wait_for
        call skip_line
        jmp .linked

.not_answer:
        mov si, dial_switch
        call find_in_tail
        jc .cable
        mov si, atdt_text
        call send_text
.number:                                   ; the number ends at a blank or the tail's end
        mov ax, di
        sub ax, tail
        cmp ax, [tail_length]
        jae .dialled
        mov al, [di]
        cmp al, ' '
        je .dialled
        call send_byte
        inc di
        jmp .number
.dialled:
        mov al, 13
        call send_byte
        mov si, connect_text
        mov dx, step_connect
        call wait_for
        call skip_line
        jmp .linked

.cable:
        ; A cable: the other side is there when the modem status shows DSR.
        call start_clock
.dsr:   mov dx, [port]
        add dx, 6
        in al, dx
        test al, 0x20
        jnz .linked
        call out_of_time
        jnc .dsr
        mov si, step_dsr
        jmp fail

.linked:
        ; Our tail, ended by a CR, then the other side's tail up to its CR.
        mov cx, [tail_length]
        mov si, tail
.send:  jcxz .sent
        lodsb
        call send_byte
        dec cx
        jmp .send
.sent:  mov al, 13
        call send_byte

        mov di, received
.receive:
        call receive_byte
        jc .receive_failed
        cmp al, 13
        je .received
        cmp di, received + 200
        jae .received
        mov [di], al
        inc di
        jmp .receive
.received:
        mov [received_length], di
        sub word [received_length], received
        ; Let the last bytes leave the port before the program (and the emulator) ends.
        call start_clock
        mov word [clock_limit], TICKS_PER_SECOND
.drain: call out_of_time
        jnc .drain
        call write_received
        mov ax, 0x4c00
        int 0x21

.receive_failed:
        mov si, step_tail
        jmp fail

; ---- Helpers ---------------------------------------------------------------------

; Sets the UART at [port] to 115200 baud, 8N1, FIFO on, DTR, RTS and OUT2 on.
init_uart:
        mov dx, [port]
        inc dx
        xor al, al
        out dx, al                         ; no interrupts
        add dx, 2
        mov al, 0x80
        out dx, al                         ; divisor latch
        sub dx, 3
        mov al, 1
        out dx, al
        inc dx
        xor al, al
        out dx, al
        add dx, 2
        mov al, 3
        out dx, al                         ; 8 bits, no parity, 1 stop bit
        dec dx
        mov al, 7
        out dx, al                         ; FIFO on and cleared
        add dx, 2
        mov al, 0x0b
        out dx, al                         ; DTR, RTS, OUT2
        ret

; Finds the zero-ended text at SI in the tail; DI points behind it, CF set if absent.
find_in_tail:
        push bx
        push cx
        mov bx, tail
        mov cx, [tail_length]
.next:  jcxz .absent
        push si
        push bx
        push cx
.match: mov al, [si]
        or al, al
        jz .found
        jcxz .differs
        cmp al, [bx]
        jne .differs
        inc si
        inc bx
        dec cx
        jmp .match
.found: mov di, bx
        pop cx
        pop bx
        pop si
        pop cx
        pop bx
        clc
        ret
.differs:
        pop cx
        pop bx
        pop si
        inc bx
        dec cx
        jmp .next
.absent:
        pop cx
        pop bx
        stc
        ret

; Waits for the zero-ended text at SI among the received bytes; on timeout fails
; with the step text at DX.
wait_for:
        mov [step], dx
        mov bx, si
.restart:
        mov si, bx
.byte:  cmp byte [si], 0
        je .done
        call receive_byte
        jc .late
        cmp al, [si]
        je .advance
        cmp al, [bx]
        jne .restart
        mov si, bx
.advance:
        inc si
        jmp .byte
.done:  ret
.late:  mov si, [step]
        jmp fail

; Reads the rest of the current modem line, up to its LF.
skip_line:
        call receive_byte
        jc .done
        cmp al, 10
        jne skip_line
.done:  ret

; Sends the zero-ended text at SI.
send_text:
        lodsb
        or al, al
        jz .done
        call send_byte
        jmp send_text
.done:  ret

; Sends AL once the transmitter is free (bounded like every wait).
send_byte:
        push dx
        push ax
        call start_clock
.wait:  mov dx, [port]
        add dx, 5
        in al, dx
        test al, 0x20
        jnz .free
        call out_of_time
        jnc .wait
        mov si, step_send
        jmp fail
.free:  pop ax
        mov dx, [port]
        out dx, al
        pop dx
        ret

; Receives one byte into AL; CF set when none came within BYTE_WAIT.
receive_byte:
        push dx
        call start_clock
.wait:  mov dx, [port]
        add dx, 5
        in al, dx
        test al, 1
        jnz .ready
        call out_of_time
        jnc .wait
        pop dx
        stc
        ret
.ready: mov dx, [port]
        in al, dx
        pop dx
        clc
        ret

; The BIOS tick count at 0040:006Ch, low word, into AX.
ticks:
        push es
        mov ax, 0x40
        mov es, ax
        mov ax, [es:0x6c]
        pop es
        ret

; Starts a wait of LINK_WAIT ticks.
start_clock:
        push ax
        call ticks
        mov [clock_start], ax
        mov word [clock_limit], LINK_WAIT
        pop ax
        ret

; CF set when the wait begun by start_clock has run out.
out_of_time:
        push ax
        call ticks
        sub ax, [clock_start]
        cmp ax, [clock_limit]
        cmc
        pop ax
        ret

; Writes "TIMEOUT " and the zero-ended step text at SI to the file, then ends.
fail:
        push si
        mov di, received
        mov si, timeout_text
.copy1: lodsb
        or al, al
        jz .step
        stosb
        jmp .copy1
.step:  pop si
.copy2: lodsb
        or al, al
        jz .end
        stosb
        jmp .copy2
.end:   sub di, received
        mov [received_length], di
        call write_received
        mov ax, 0x4c01
        int 0x21

; Writes received_length bytes of received to RECEIVED.TXT.
write_received:
        mov ah, 0x3c
        xor cx, cx
        mov dx, file_name
        int 0x21
        jc .done
        mov bx, ax
        mov ah, 0x40
        mov cx, [received_length]
        mov dx, received
        int 0x21
        mov ah, 0x3e
        int 0x21
.done:  ret

; ---- Data ------------------------------------------------------------------------

port_bases      dw 0x3f8, 0x2f8, 0x3e8, 0x2e8
com_switch      db '-com', 0
answer_switch   db '-answer', 0
dial_switch     db '-dial ', 0
ring_text       db 'RING', 0
connect_text    db 'CONNECT', 0
ata_text        db 'ATA', 13, 0
atdt_text       db 'ATDT', 0
timeout_text    db 'TIMEOUT ', 0
step_ring       db 'RING', 0
step_connect    db 'CONNECT', 0
step_dsr        db 'DSR', 0
step_send       db 'SEND', 0
step_tail       db 'TAIL', 0
no_port_text    db 'NOPORT', 0
file_name       db 'RECEIVED.TXT', 0

port            dw 0
step            dw 0
clock_start     dw 0
clock_limit     dw 0
tail_length     dw 0
received_length dw 0
tail            times 128 db 0
received        times 256 db 0
                times 512 db 0
stack_top:
IMAGE_SIZE equ $ - $$

FILE_SIZE equ 32 + IMAGE_SIZE
